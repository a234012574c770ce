// The log pane: text batches appended verbatim, the end kept in view while another control has
// the focus, the user's own selection left alone, the line cap, and long batches shown in
// slices so that other events get their turn.
#include "LogView.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

using namespace Reelprep;

class LogViewTest : public QObject {
    Q_OBJECT

private slots:
    void appendsBatchesVerbatim();
    void keepsEndInViewWhileAnotherControlHasFocus();
    void keepsOnlyNewestLines_data();
    void keepsOnlyNewestLines();
    void keepsTextAcrossBatchesSlicesAndCap_data();
    void keepsTextAcrossBatchesSlicesAndCap();
    void showsLongBatchInSlicesBetweenOtherEvents();
    void showsFloodLaterLayingOutOnlyWhatStays();
    void clearDropsTextNotYetShown();
};

namespace {

QString numberedLines(int first, int count) {
    QString text;
    for (int i = first; i < first + count; ++i) {
        text += QStringLiteral("line %1\n").arg(i);
    }
    return text;
}

} // namespace

void LogViewTest::appendsBatchesVerbatim() {
    LogView log;
    // Batches split lines anywhere and may start or end with a line break.
    log.appendText(QStringLiteral("\nfirst"));
    log.appendText(QStringLiteral(" half\nsecond\n"));
    log.appendText(QStringLiteral("\n\t  indented  \n-----"));

    QCOMPARE(log.toPlainText(), QStringLiteral("\nfirst half\nsecond\n\n\t  indented  \n-----"));
    QVERIFY(!log.isReadOnly());
    QCOMPARE(log.lineWrapMode(), QPlainTextEdit::NoWrap);
    QVERIFY(!log.document()->isUndoRedoEnabled()); // an undo history would keep every line
}

void LogViewTest::keepsEndInViewWhileAnotherControlHasFocus() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit;
    auto* log = new LogView;
    layout->addWidget(other);
    layout->addWidget(log);
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    log->appendText(QStringLiteral("selected line\n"));
    QTextCursor selection(log->document());
    selection.select(QTextCursor::LineUnderCursor);
    log->setTextCursor(selection);
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());

    for (int i = 0; i < 200; ++i) {
        log->appendText(QStringLiteral("line %1\n").arg(i));
    }

    QScrollBar* scroll = log->verticalScrollBar();
    QVERIFY(scroll->maximum() > 0);
    QCOMPARE(scroll->value(), scroll->maximum());
    QVERIFY(other->hasFocus());
    QCOMPARE(log->textCursor().selectedText(), QStringLiteral("selected line"));
}

void LogViewTest::keepsOnlyNewestLines_data() {
    QTest::addColumn<int>("batches");
    QTest::addColumn<int>("linesPerBatch");
    QTest::newRow("many batches") << 105 << 1000;
    QTest::newRow("one batch larger than the cap") << 1 << 105000;
}

void LogViewTest::keepsOnlyNewestLines() {
    QFETCH(int, batches);
    QFETCH(int, linesPerBatch);
    LogView log;
    for (int batch = 0; batch < batches; ++batch) {
        log.appendText(numberedLines(batch * linesPerBatch, linesPerBatch));
    }

    const int total = batches * linesPerBatch;
    const QTextDocument* document = log.document();
    QTRY_COMPARE(document->lastBlock().previous().text(), QStringLiteral("line %1").arg(total - 1));
    QCOMPARE(log.blockCount(), LogView::MaxLines);
    QCOMPARE(document->firstBlock().text(),
             QStringLiteral("line %1").arg(total - LogView::MaxLines + 1));
}

void LogViewTest::keepsTextAcrossBatchesSlicesAndCap_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("shownBetweenBatches");
    QTest::newRow("below the cap, all at once") << 5 * LogView::LinesPerSlice << false;
    QTest::newRow("beyond the cap, all at once") << LogView::MaxLines + 12345 << false;
    QTest::newRow("beyond the cap, shown as it comes") << LogView::MaxLines + 12345 << true;
}

// Batches cut lines anywhere; slices, the cap and lines dropped unshown must never lose, repeat
// or reorder a character of what is kept: the newest MaxLines lines of all the text.
void LogViewTest::keepsTextAcrossBatchesSlicesAndCap() {
    QFETCH(int, lines);
    QFETCH(bool, shownBetweenBatches);
    const QString text = numberedLines(0, lines) + QStringLiteral("unfinished");
    LogView log;
    constexpr int BatchSize = 30011; // characters: over 2 slices, and batches end mid-line
    for (qsizetype at = 0; at < text.size(); at += BatchSize) {
        log.appendText(text.mid(at, BatchSize));
        if (shownBetweenBatches) {
            QCoreApplication::processEvents();
        }
    }
    bool shown = false;
    log.afterPendingText([&] { shown = true; });
    QTRY_VERIFY(shown);

    const QStringList blocks = text.split(QLatin1Char('\n'));
    const QStringList kept = blocks.mid(std::max<qsizetype>(0, blocks.size() - LogView::MaxLines));
    QCOMPARE(log.blockCount(), kept.size());
    QVERIFY(log.toPlainText() == kept.join(QLatin1Char('\n'))); // QCOMPARE would print it all
}

void LogViewTest::showsLongBatchInSlicesBetweenOtherEvents() {
    LogView log;
    const QString text =
        QStringLiteral("partial ") + numberedLines(0, 3 * LogView::LinesPerSlice + 5);
    int linesWhenOtherEventRan = -1;
    bool waited = false;

    log.appendText(text);
    log.afterPendingText([&] {
        waited = true;
        QCOMPARE(log.toPlainText(), text);
    });
    QTimer otherEvent; // a timer of its own: it comes after the pane's next slice
    otherEvent.setSingleShot(true);
    connect(&otherEvent, &QTimer::timeout, [&] { linesWhenOtherEventRan = log.blockCount(); });
    otherEvent.start(0);

    QVERIFY(!waited);
    QTRY_VERIFY(waited);
    QVERIFY(linesWhenOtherEventRan > 1);
    QVERIFY(linesWhenOtherEventRan < 3 * LogView::LinesPerSlice);
    bool atOnce = false;
    log.afterPendingText([&] { atOnce = true; });
    QVERIFY(atOnce);
}

// A flood comes as long batches, one after another; the lines the cap removes before the pane
// next looks are never put into the document at all.
void LogViewTest::showsFloodLaterLayingOutOnlyWhatStays() {
    LogView log;
    log.appendText(QStringLiteral("before\n"));
    QCOMPARE(log.toPlainText(), QStringLiteral("before\n")); // short text: at once
    constexpr int BatchLines = LogView::MaxLines / 2;
    for (int batch = 0; batch < 3; ++batch) {
        log.appendText(numberedLines(batch * BatchLines, BatchLines));
    }
    qsizetype charsAdded = 0;
    connect(log.document(), &QTextDocument::contentsChange,
            [&](int, int, int added) { charsAdded += added; });

    QCOMPARE(log.toPlainText(), QString()); // "before" goes with the cap; the flood waits
    QTRY_COMPARE(log.document()->lastBlock().previous().text(),
                 QStringLiteral("line %1").arg(3 * BatchLines - 1));
    QCOMPARE(log.blockCount(), LogView::MaxLines);
    const QString kept =
        numberedLines(3 * BatchLines - LogView::MaxLines + 1, LogView::MaxLines - 1);
    QCOMPARE(charsAdded, kept.size());
}

void LogViewTest::clearDropsTextNotYetShown() {
    LogView log;
    log.appendText(numberedLines(0, 5 * LogView::LinesPerSlice));
    bool waited = false;
    log.afterPendingText([&] { waited = true; });

    log.clearLog();
    log.appendText(QStringLiteral("after"));

    QVERIFY(waited);
    QTest::qWait(50);
    QCOMPARE(log.toPlainText(), QStringLiteral("after"));
}

QTEST_MAIN(LogViewTest)
#include "LogViewTest.moc"
