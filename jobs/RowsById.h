#pragma once

#include <QList>
#include <QStringView>
#include <algorithm>

namespace Reelprep {

// The row of `table` whose `id` is `id`, ignoring letter case, or nullptr: for the tables of
// records looked up by the name the command line and the settings use (formats, editors).
template <typename Row> const Row* rowWithId(const QList<Row>& table, QStringView id) {
    const auto found = std::find_if(table.begin(), table.end(), [id](const Row& row) {
        return id.compare(row.id, Qt::CaseInsensitive) == 0;
    });
    return found == table.end() ? nullptr : &*found;
}

} // namespace Reelprep
