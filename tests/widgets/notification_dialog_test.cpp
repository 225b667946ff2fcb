/*
 * Tests the per-window notification host and the modal dialog. The host, found through of() from
 * any widget in a window, queues messages, shows each for displayDuration near the window's bottom
 * edge and emits messageShown for each. Dialogs are run over three kinds to check outside clicks
 * and Escape, and further tests cover allowing Escape later and deletion once the dialog finishes.
 */
#include "widgets/vyn_dialog.h"
#include "widgets/vyn_notification.h"
#include "widgets/vyn_text.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace vyn;
using namespace std::chrono_literals;

// The default display time is 4000 ms, and of() from a child returns the same host as from its
// window.
TEST(VynNotification, DefaultsToFourSeconds) {
    QWidget window;
    EXPECT_EQ(VynNotificationHost::of(&window)->displayDuration(), 4000ms);
    // One host per window.
    auto *child = new QWidget(&window);
    EXPECT_EQ(VynNotificationHost::of(child), VynNotificationHost::of(&window));
}

TEST(VynNotification, QueuesAndHidesAfterItsTime) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto *host = VynNotificationHost::of(&window);
    // A 60 ms display time lets the two-message queue drain quickly.
    host->setDisplayDuration(60ms);
    QStringList shown;
    QObject::connect(host, &VynNotificationHost::messageShown, [&](const QString &m) { shown << m; });
    host->showMessage(QStringLiteral("primeira"));
    host->showMessage(QStringLiteral("segunda"));
    EXPECT_EQ(host->currentMessage(), QStringLiteral("primeira"));
    EXPECT_EQ(host->pendingMessages(), QStringList{QStringLiteral("segunda")});
    EXPECT_TRUE(host->isVisible());
    // QRect::bottom is top + height - 1, so this places the host 10 px above the window's bottom
    // edge.
    EXPECT_EQ(host->geometry().bottom(), window.height() - 10 - 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return host->currentMessage() == QStringLiteral("segunda"); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host->isShowing(); }, 2000));
    EXPECT_FALSE(host->isVisible());
    EXPECT_EQ(shown, (QStringList{QStringLiteral("primeira"), QStringLiteral("segunda")}));
}

// hideCurrent frees the slot so the next message becomes current at once, and the markup it
// carries is shown as plain text.
TEST(VynNotification, HideCurrentLetsTheNextShowAtOnce) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto *host = VynNotificationHost::of(&window);
    host->showMessage(QStringLiteral("antiga"));
    host->hideCurrent();
    host->showMessage(QStringLiteral("<img src=file:///etc/passwd>"));
    EXPECT_EQ(host->currentMessage(), QStringLiteral("<img src=file:///etc/passwd>"));
    auto *text = host->findChild<QLabel *>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
}

namespace {

struct DialogCase {
    VynDialog::Kind kind;
    bool closesOnOutside;
    bool closesOnEscape;
};

class VynDialogKinds : public ::testing::TestWithParam<DialogCase> {};

// Names are indexed by the Kind's integer value, so their order must follow the enum's order.
std::string dialogCaseName(const ::testing::TestParamInfo<DialogCase> &info) {
    static const char *names[] = {"ClosesOnOutsideClick", "IgnoresOutsideClick", "RefusesEscape"};
    return names[static_cast<int>(info.param.kind)];
}

} // namespace

// Each kind runs twice in a fresh window, once with a click at (3, 3) on the dialog outside the
// surface and once with Escape. A finished value of 0 means rejected. When the dialog stays open,
// accept() closes it with 1.
TEST_P(VynDialogKinds, OutsideClickAndEscape) {
    const DialogCase c = GetParam();
    for (const bool useEscape : {false, true}) {
        QWidget window;
        window.resize(900, 700);
        window.show();
        auto *content = new QLabel(QStringLiteral("Conteúdo"));
        content->setMinimumSize(300, 200);
        auto *dialog = new VynDialog(content, c.kind, &window);
        int finished = -1;
        QObject::connect(dialog, &VynDialog::finished, [&](int r) { finished = r; });
        dialog->open();
        EXPECT_TRUE(dialog->isVisible());
        // The dialog covers the whole window, so a click at (3, 3) lands outside the content
        // surface.
        EXPECT_EQ(dialog->geometry(), window.rect());
        // A click on the surface never closes it.
        QTest::mouseClick(dialog->surface(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(finished, -1);
        if (useEscape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        const bool expectClosed = useEscape ? c.closesOnEscape : c.closesOnOutside;
        EXPECT_EQ(finished == 0, expectClosed) << "escape " << useEscape;
        if (!expectClosed) {
            dialog->accept();
            EXPECT_EQ(finished, 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, VynDialogKinds,
                         ::testing::Values(DialogCase{VynDialog::Kind::closesOnOutsideClick, true, true},
                                           DialogCase{VynDialog::Kind::ignoresOutsideClick, false, true},
                                           DialogCase{VynDialog::Kind::refusesEscape, false, false}),
                         dialogCaseName);

// refusesEscape ignores Escape until setEscapeAllowed(true), after which Escape finishes with 0. A
// QPointer is used because the dialog deletes itself and a raw pointer would dangle.
TEST(VynDialog, EscapeCanBeAllowedLater) {
    QWidget window;
    window.resize(900, 700);
    window.show();
    auto *dialog =
        new VynDialog(new QPushButton(QStringLiteral("FECHAR")), VynDialog::Kind::refusesEscape, &window);
    int finished = -1;
    QObject::connect(dialog, &VynDialog::finished, [&](int r) { finished = r; });
    dialog->open();
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(finished, -1);
    dialog->setEscapeAllowed(true);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(finished, 0);
    // The dialog deletes itself once finished.
    QPointer<VynDialog> guard(dialog);
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 2000));
}
