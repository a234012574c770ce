// The log pane: text batches appended verbatim, the end kept in view while another control has
// the focus, the user's own selection left alone, and the line cap.
#include "LogView.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>

using namespace Reelprep;

class LogViewTest : public QObject {
    Q_OBJECT

private slots:
    void appendsBatchesVerbatim();
    void keepsEndInViewWhileAnotherControlHasFocus();
    void keepsOnlyNewestLines();
};

void LogViewTest::appendsBatchesVerbatim() {
    LogView log;
    // Batches split lines anywhere and may start or end with a line break.
    log.appendText(QStringLiteral("\nfirst"));
    log.appendText(QStringLiteral(" half\nsecond\n"));
    log.appendText(QStringLiteral("\n\t  indented  \n-----"));

    QCOMPARE(log.toPlainText(), QStringLiteral("\nfirst half\nsecond\n\n\t  indented  \n-----"));
    QVERIFY(!log.isReadOnly());
    QCOMPARE(log.lineWrapMode(), QPlainTextEdit::NoWrap);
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

void LogViewTest::keepsOnlyNewestLines() {
    LogView log;
    constexpr int Batches = 105;
    constexpr int LinesPerBatch = 1000;
    for (int batch = 0; batch < Batches; ++batch) {
        QString text;
        for (int i = 0; i < LinesPerBatch; ++i) {
            text += QStringLiteral("line %1\n").arg(batch * LinesPerBatch + i);
        }
        log.appendText(text);
    }

    QCOMPARE(log.blockCount(), LogView::MaxLines);
    const QTextDocument* document = log.document();
    QCOMPARE(document->lastBlock().previous().text(),
             QStringLiteral("line %1").arg(Batches * LinesPerBatch - 1));
    QCOMPARE(document->firstBlock().text(),
             QStringLiteral("line %1").arg(Batches * LinesPerBatch - LogView::MaxLines + 1));
}

QTEST_MAIN(LogViewTest)
#include "LogViewTest.moc"
