/*
 * Feeds typed folder names to SubDirectoryName::parse and checks both what is accepted and how a
 * refusal is worded. Each row gives the typed text, the name expected from it and a fragment of
 * the expected reason. An empty fragment marks a row that must be accepted, so that one column
 * drives the validity check and both checks of the message.
 */
#include "SubDirectoryName.h"

#include <QTest>

using namespace Reelprep;

class SubDirectoryNameTest : public QObject {
    Q_OBJECT

private slots:
    void acceptsOnlySingleFolderNames_data();
    void acceptsOnlySingleFolderNames();
};

void SubDirectoryNameTest::acceptsOnlySingleFolderNames_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");    // empty when refused
    QTest::addColumn<QString>("problem"); // a part of the reason

    // One trailing slash is dropped from the name; the row without a slash gives its text back
    // unchanged.
    QTest::newRow("default form") << "AVI_HQ/"
                                  << "AVI_HQ"
                                  << "";
    QTest::newRow("without slash") << "Proxies"
                                   << "Proxies"
                                   << "";
    QTest::newRow("inner space and letters") << "mes vidéos HQ/"
                                             << "mes vidéos HQ"
                                             << "";
    // Dots are refused only when they are the whole name, as in the rows for ".." and "./" below.
    QTest::newRow("dots inside") << "..hq.."
                                 << "..hq.."
                                 << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "is empty";
    QTest::newRow("only a slash") << "/"
                                  << ""
                                  << "is empty";
    // Just one slash is taken off, so the second remains and counts as a separator.
    QTest::newRow("two trailing slashes") << "HQ//"
                                          << ""
                                          << "single folder name";
    QTest::newRow("nested") << "a/b"
                            << ""
                            << "single folder name";
    QTest::newRow("absolute") << "/tmp/HQ"
                              << ""
                              << "single folder name";
    QTest::newRow("parent") << ".."
                            << ""
                            << "\"..\"";
    // The slash goes before the dots are judged; otherwise "../" would slip past a comparison with
    // "..".
    QTest::newRow("parent with slash") << "../"
                                       << ""
                                       << "\"..\"";
    QTest::newRow("current") << "./"
                             << ""
                             << "\".\"";
    QTest::newRow("leading space") << " HQ/"
                                   << ""
                                   << "space";
    QTest::newRow("trailing space") << "HQ /"
                                    << ""
                                    << "space";
    // A tab is refused with the same word as a space.
    QTest::newRow("trailing tab") << "HQ\t"
                                  << ""
                                  << "space";
}

void SubDirectoryNameTest::acceptsOnlySingleFolderNames() {
    QFETCH(QString, typed);
    QFETCH(QString, name);
    QFETCH(QString, problem);
    const SubDirectoryName parsed = SubDirectoryName::parse(typed);
    QCOMPARE(parsed.name(), name);
    QCOMPARE(parsed.isValid(), problem.isEmpty());
    // The caller's label is passed in, and a reason has to begin with it, so the message names the
    // setting at fault.
    const QString reason = parsed.problem(QStringLiteral("The HQ sub-folder name"));
    QCOMPARE(reason.isEmpty(), problem.isEmpty());
    QVERIFY2(reason.startsWith(QStringLiteral("The HQ sub-folder name")) || reason.isEmpty(),
             qPrintable(reason));
    QVERIFY2(reason.contains(problem), qPrintable(reason));
}

QTEST_GUILESS_MAIN(SubDirectoryNameTest)
#include "SubDirectoryNameTest.moc"
