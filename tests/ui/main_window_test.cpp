// The main window with a recording platform: controls and their places, keyboard,
// links, how the input path fills the output folder and prefix, the pickers, drops,
// and what a split does to the window.
#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "engine/cut_plan.h"
#include "engine/messages.h"
#include "tesmoro_config.h"
#include "tests/support/fake_platform.h"
#include "tests/ui/control_places.h"
#include "tests/ui/window_input.h"
#include "ui/about_window.h"
#include "ui/failure_detail.h"
#include "ui/main_window.h"
#include "ui/options_window.h"

using namespace tesmoro;
using namespace tesmoro::ui;

namespace {

// Drives a real MainWindow against FakePlatform, which records every dialog request, message,
// question, opened URL and quit request instead of showing them, so each case checks both the
// window's widgets and what it asked the platform for. init builds a fresh window on cleared
// settings with a new scratch folder for every case, and cleanup destroys it, so no case inherits
// another's texts, options or About windows. The helpers in the anonymous namespaces synthesize
// typing, drops and file contents, and openOptions and setOptions drive the options window as a
// user would. kBoxes lists the six boxes in the order that row data and text loops index them,
// with Text1 first.
const char* const kBoxes[] = {"Text1",   "TxtSavePath", "TxtNamePrefix",
                              "TxtHour", "TxtMin",      "TxtSec"};
// Every push button of the main window; the key test builds its spies in this order, so spies[i]
// watches kButtons[i].
const char* const kButtons[] = {"CmdFile1", "CmdSavePath", "CmdStart",
                                "Command1", "CmdExit",     "CmdOptions"};

// Paths in the tests are written with "/" and turned into the system's own form.
QString native(const QString& path) {
    // On systems where "/" is already the separator, the path comes back unchanged.
    return QDir::toNativeSeparators(path);
}

QUrl siteUrl(const char* page) {
    // The pages passed in begin with "/", so resolved() replaces the whole path of the home URL
    // and the page lands at the site's root.
    return QUrl(QStringLiteral(TESMORO_HOME_URL)).resolved(QUrl(QString::fromLatin1(page)));
}

// Types `text` one character at a time with key events that carry the character, as a
// keyboard or an input method delivers Chinese text.
void typeText(QWidget* widget, const QString& text) {
    // toUcs4 splits by code point, so a character outside the BMP (two UTF-16 units) goes out as
    // one event, not as two halves.
    const QList<uint> characters = text.toUcs4();
    for (uint character : characters) {
        const QString one = QString::fromUcs4(reinterpret_cast<const char32_t*>(&character), 1);
        // Key code 0 with text: the event carries only the character, as input methods send it.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, one);
        QApplication::sendEvent(widget, &press);
        // The release is sent too, so the widget sees a whole keystroke.
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, one);
        QApplication::sendEvent(widget, &release);
    }
}

// Each path becomes a local-file URL, the form in which file managers drag files.
std::unique_ptr<QMimeData> fileDrop(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// Plain text with no URLs, so a target that takes only file drops should refuse it.
std::unique_ptr<QMimeData> textDrop(const QString& text) {
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
}

// How an edit of the input box is made.
enum class Edit { Type, Paste, Delete, Backspace, Compose };

// Enter and drop acceptance are kept apart, so a test can tell a refusal at entering from one at
// dropping; action is whatever the target left on the drop event.
struct DropAnswer {
    bool enterAccepted;
    bool dropAccepted;
    Qt::DropAction action;
};

// Sends a drag's entering and its drop onto `target` with Shift held, with which a file
// manager proposes to move the file, and returns how the target answered.
DropAnswer dragAndDrop(QWidget* target, const QMimeData* data) {
    // Both events point at the centre, so the position always lies inside the target.
    const QPoint middle = target->rect().center();
    QDragEnterEvent enter(middle, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                          Qt::ShiftModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(middle), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                    Qt::ShiftModifier);
    QApplication::sendEvent(target, &drop);
    // The answers are read after both events are sent, when the target has had its say on each.
    return {enter.isAccepted(), drop.isAccepted(), drop.dropAction()};
}

// Returns false on a failed open or a short write, so callers can wrap it in QVERIFY.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

// QtTest runs each private slot as a case: initTestCase once, init and cleanup around every case,
// and each _data slot supplies the rows of the slot with the same name.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsWithDefaultTexts();
    void placesEveryControl_data();
    void placesEveryControl();
    void drawsEveryControl_data();
    void drawsEveryControl();
    void tabFollowsDesignedOrder();
    void keysPressOnlyTheFocusedButton_data();
    void keysPressOnlyTheFocusedButton();
    void linksOpenTheirTargets_data();
    void linksOpenTheirTargets();
    void doubleClickOnLinkOpensOnce();
    void tellsAssistiveToolsWhatEachControlIs_data();
    void tellsAssistiveToolsWhatEachControlIs();
    void labelsAreTiedToTheirBoxes_data();
    void labelsAreTiedToTheirBoxes();
    void linkPressActionOpensTarget_data();
    void linkPressActionOpensTarget();

    void inputPathFillsFolderAndPrefix_data();
    void inputPathFillsFolderAndPrefix();
    void typingFillsOnlyOnceTheNameIsComplete();
    void editsLeaveTheCaretWhereTheyPutIt_data();
    void editsLeaveTheCaretWhereTheyPutIt();
    void fillingFolderLeavesItsCaret();
    void longInputPathIsNotCut();
    void dropTakesFirstFileOnly_data();
    void dropTakesFirstFileOnly();
    void openFileDialogFillsInputPath_data();
    void openFileDialogFillsInputPath();
    void folderPickerEndsWithSeparator_data();
    void folderPickerEndsWithSeparator();
    void pickersOpenWhereThePathPoints_data();
    void pickersOpenWhereThePathPoints();

    void refusedSplitKeepsEveryText_data();
    void refusedSplitKeepsEveryText();
    void completedSplitWritesFilesAndEnds();
    void failedSplitKeepsTheWindowForAnotherTry();
    void exitClosesOnlyTheMainWindow();

    void defaultOptionsLeaveTheWindowAsItWas();
    void optionsAreKeptBetweenStarts();
    void everyOptionControlIsNamedAndReachable();
    void optionsShowInTheSplit_data();
    void optionsShowInTheSplit();
    void unreadableTimesAreRefusedBeforeTheJob();
    void audioPiecesAreChosenInNaturalOrder();
    void cancelKeepsFinishedPiecesAndTheWindow();
    void dropsOfRecordingsFillTheOptions_data();
    void dropsOfRecordingsFillTheOptions();

private:
    template <class T>
    T* child(const char* name) const {
        // Searches the whole tree below the window by object name; it returns null when nothing
        // with that name has that type.
        return m_window->findChild<T*>(QLatin1String(name));
    }
    QLineEdit* box(const char* name) const { return child<QLineEdit>(name); }
    // Deletes every open About window, which is top-level and so not deleted with the main window.
    void closeAboutWindows();

    OptionsWindow* openOptions();
    void setOptions(const std::function<void(OptionsWindow&)>& change);

    // The window keeps a reference to the platform, so cleanup deletes the window before it resets
    // the platform.
    std::unique_ptr<FakePlatform> m_platform;
    // Lives for the whole run: every case's settings are pointed into it.
    std::unique_ptr<QTemporaryDir> m_settings;
    // A scratch folder made anew for each case; several tests check that a job leaves it empty.
    std::unique_ptr<QTemporaryDir> m_scratch;
    // A QPointer, so it turns null once the window deletes itself after closing, which the split
    // and exit tests check.
    QPointer<MainWindow> m_window;
};

// The options are kept in a folder of the test's own, and every case starts from none.
void MainWindowTest::initTestCase() {
    m_settings = std::make_unique<QTemporaryDir>();
    QVERIFY(m_settings->isValid());
    // Points user-scope native settings at the temporary folder for the rest of the run.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings->path());
}

void MainWindowTest::init() {
    // The options saved by one case would otherwise be read by the next window; clearing them
    // makes every case start at the defaults.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velkarn"),
              QStringLiteral("Tesmoro"))
        .clear();
    m_platform = std::make_unique<FakePlatform>();
    m_scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(m_scratch->isValid());
    // encodeName gives the local 8-bit form of the name, so the std::filesystem path names the
    // same folder that QTemporaryDir made.
    const std::filesystem::path scratch = QFile::encodeName(m_scratch->path()).toStdString();
    // The second argument is called to get the scratch folder; the cancel test swaps it for one
    // that blocks.
    m_window = new MainWindow(*m_platform, [scratch] { return scratch; });
    m_window->show();
    // Focus, visibility and size checks need a window that is really shown.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void MainWindowTest::cleanup() {
    // Deleting a null QPointer does nothing, so this is harmless when a case has already closed
    // and destroyed the window.
    delete m_window;
    closeAboutWindows();
    m_scratch.reset();
    m_platform.reset();
}

void MainWindowTest::closeAboutWindows() {
    // About windows have no parent in the main window, so they are found among the top-level
    // widgets.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<AboutWindow*>(widget) != nullptr)
            delete widget;
    }
}

void MainWindowTest::startsWithDefaultTexts() {
    // Defaults in kBoxes order: empty paths and prefix, and a length of 0 hours, 30 minutes and 0
    // seconds.
    const QStringList expected{"", "", "", "0", "30", "0"};
    for (int i = 0; i < 6; ++i) {
        QVERIFY2(box(kBoxes[i]) != nullptr, kBoxes[i]);
        QCOMPARE(box(kBoxes[i])->text(), expected[i]);
    }
    QCOMPARE(m_window->objectName(), QStringLiteral("FrmTesmoro"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Tesmoro 0.1"));
    // The input box has the focus when the window opens.
    QCOMPARE(m_window->focusWidget(), box("Text1"));
    QVERIFY(!m_window->windowIcon().isNull());

    // A fixed border: no resizing, no minimize or maximize button, and a close button.
    QCOMPARE(m_window->size(), test::kMainClientSize);
    // Equal minimum and maximum sizes are what keep the border from resizing.
    QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
    const Qt::WindowFlags flags = m_window->windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    // A plain window, not a dialog or tool window.
    QCOMPARE(m_window->windowType(), Qt::Window);
}

void MainWindowTest::placesEveryControl_data() {
    // One row per control, holding a name and a rectangle, from the shared place tables.
    test::addPlaceRows(test::kMainPlaces);
}

void MainWindowTest::placesEveryControl() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    // checkPlace compares the named control's geometry with the row's rectangle.
    test::checkPlace(*m_window, name, place);
}

void MainWindowTest::drawsEveryControl_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("alignment");  // horizontal part only
    QTest::addColumn<QColor>("colour");  // of label text; invalid for boxes and buttons

    const QString song = QStringLiteral("宋体");
    const QString xihei = QStringLiteral("华文细黑");
    // Controls that name no font: a sans with narrow Latin letters.
    const QString plain = QStringLiteral("WenQuanYi Micro Hei");
    const int left = Qt::AlignLeft;
    const int right = Qt::AlignRight;
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    const QColor none;
    // Starts a row named after the control and puts that name in the first column, so each line
    // below lists only the remaining values.
    const auto row = [](const char* name) -> QTestData& {
        return QTest::newRow(name) << QString::fromLatin1(name);
    };

    row("LblTitle") << "Tesmoro" << xihei << 15.75 << true << int(Qt::AlignHCenter) << black;
    row("Label1") << "LRC文件输入" << song << 10.5 << false << left << black;
    row("Text1") << "" << plain << 9.0 << false << left << none;
    row("CmdFile1") << "浏览..." << plain << 9.0 << false << left << none;
    row("Label2") << "输出文件路径" << song << 10.5 << false << left << black;
    row("TxtSavePath") << "" << plain << 9.0 << false << left << none;
    row("CmdSavePath") << "浏览..." << plain << 9.0 << false << left << none;
    row("Label3") << "文件名前缀" << song << 10.5 << false << left << black;
    row("TxtNamePrefix") << "" << plain << 9.0 << false << left << none;
    row("LblOpt") << "目标分割时长 （即每段文件的长度）" << song << 10.5 << false << left << black;
    // The length boxes use bold, right-aligned text, unlike the path boxes.
    row("TxtHour") << "0" << song << 10.5 << true << right << none;
    row("LblHour") << "小时" << song << 10.5 << false << left << black;
    row("TxtMin") << "30" << song << 10.5 << true << right << none;
    row("Label4") << "分" << song << 10.5 << false << left << black;
    row("TxtSec") << "0" << song << 10.5 << true << right << none;
    row("Label5") << "秒" << song << 10.5 << false << left << black;
    row("CmdStart") << "开始分割" << song << 10.5 << false << left << none;
    row("Command1") << "关于" << song << 10.5 << false << left << none;
    row("CmdExit") << "退出" << song << 10.5 << false << left << none;
    row("CmdOptions") << "选项..." << song << 10.5 << false << left << none;
    // The three bottom labels are drawn in white, are right-aligned, and use the font of controls
    // that name none.
    row("LblEmail") << QStringLiteral("技术支持 E-mail: ") + QStringLiteral(TESMORO_SUPPORT_MAIL)
                    << plain << 9.0 << false << right << white;
    row("LblCopyright") << "Copyright (C) Velkarn" << plain << 9.0 << false << right << white;
    row("LblAD") << "更多歌词、字幕工具 尽在Velkarn下载中心" << plain << 9.0 << false << right
                 << white;
}

void MainWindowTest::drawsEveryControl() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(double, points);
    QFETCH(bool, bold);
    QFETCH(int, alignment);
    QFETCH(QColor, colour);

    // Every row names a control that must exist, whatever its type.
    auto* control = m_window->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->font().family(), family);
    QCOMPARE(control->font().pointSizeF(), points);
    // Weight is compared exactly, so any weight between normal and bold fails.
    QCOMPARE(control->font().weight(), bold ? QFont::Bold : QFont::Normal);

    // The kinds have different checks; a control that is neither a label nor a box must be a push
    // button, or QVERIFY below fails.
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), text);
        QCOMPARE(int(label->alignment() & Qt::AlignHorizontal_Mask), alignment);
        QCOMPARE(label->palette().color(QPalette::WindowText), colour);
        QVERIFY2(!label->autoFillBackground(), "labels let the picture show through");
        // Labels take no focus, so Tab passes over them.
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    } else if (auto* lineEdit = qobject_cast<QLineEdit*>(control)) {
        QCOMPARE(lineEdit->text(), text);
        QCOMPARE(int(lineEdit->alignment() & Qt::AlignHorizontal_Mask), alignment);
        // Every box in the table is editable, including the length boxes.
        QVERIFY(!lineEdit->isReadOnly());
    } else {
        auto* button = qobject_cast<QPushButton*>(control);
        QVERIFY(button != nullptr);
        QCOMPARE(button->text(), text);
        // No default button, so Enter in a box presses nothing.
        QVERIFY2(!button->isDefault(), "the window has no default button");
    }
}

void MainWindowTest::tabFollowsDesignedOrder() {
    // The designed order, starting and ending at Text1 so that one full round is checked.
    const QStringList expected{
        "Text1",  "CmdFile1",    "TxtSavePath",   "CmdStart", "CmdExit",    "TxtHour", "TxtMin",
        "TxtSec", "CmdSavePath", "TxtNamePrefix", "Command1", "CmdOptions", "Text1"};
    // The controls Tab visits, in the focus chain's order, once round and back.
    QStringList visited{QStringLiteral("Text1")};
    // The focus chain holds every widget, including labels, so the loop keeps only enabled,
    // visible widgets that take Tab.
    QWidget* widget = box("Text1")->nextInFocusChain();
    // The guard ends the walk if the chain never comes back to Text1; the comparison then fails
    // instead of hanging.
    for (int guard = 0; widget != nullptr && guard < 200; ++guard) {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() &&
            widget->isVisibleTo(m_window)) {
            visited << widget->objectName();
            // Stops once Text1 has been recorded a second time.
            if (widget == box("Text1"))
                break;
        }
        widget = widget->nextInFocusChain();
    }
    QCOMPARE(visited, expected);
}

void MainWindowTest::keysPressOnlyTheFocusedButton_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("pressed");  // the button pressed, or empty for none

    // Enter and Esc in a box or on the window press no button: the window has neither a default
    // nor a cancel button.
    QTest::newRow("Enter in Text1") << "Text1" << int(Qt::Key_Return) << "";
    QTest::newRow("keypad Enter in Text1") << "Text1" << int(Qt::Key_Enter) << "";
    QTest::newRow("Enter in TxtHour") << "TxtHour" << int(Qt::Key_Return) << "";
    QTest::newRow("Enter in TxtNamePrefix") << "TxtNamePrefix" << int(Qt::Key_Return) << "";
    QTest::newRow("Esc in Text1") << "Text1" << int(Qt::Key_Escape) << "";
    QTest::newRow("Esc on CmdExit") << "CmdExit" << int(Qt::Key_Escape) << "";
    QTest::newRow("Esc on the window") << "FrmTesmoro" << int(Qt::Key_Escape) << "";
    QTest::newRow("Enter on the window") << "FrmTesmoro" << int(Qt::Key_Return) << "";
    // Enter on a focused button presses that button and no other.
    for (const char* button : kButtons) {
        QTest::newRow(qPrintable(QStringLiteral("Enter on %1").arg(button)))
            << button << int(Qt::Key_Return) << button;
    }
}

void MainWindowTest::keysPressOnlyTheFocusedButton() {
    QFETCH(QString, target);
    QFETCH(int, key);
    QFETCH(QString, pressed);

    // One spy per button, in kButtons order, so that spies[i] matches kButtons[i].
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const char* name : kButtons) {
        spies.push_back(
            std::make_unique<QSignalSpy>(child<QPushButton>(name), &QPushButton::clicked));
    }
    // The window is not its own child, so findChild would not find it; it is picked by name
    // instead.
    QWidget* widget = target == m_window->objectName() ? static_cast<QWidget*>(m_window)
                                                       : m_window->findChild<QWidget*>(target);
    QVERIFY(widget != nullptr);
    // keyClick sends the key straight to this widget.
    QTest::keyClick(widget, Qt::Key(key));

    for (std::size_t i = 0; i < std::size(kButtons); ++i) {
        // Each button must be clicked exactly once if it is the named one and never otherwise, so
        // a key that also pressed a second button fails.
        const int expected = pressed == QLatin1String(kButtons[i]) ? 1 : 0;
        QVERIFY2(spies[i]->count() == expected, kButtons[i]);
    }
}

void MainWindowTest::linksOpenTheirTargets_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QUrl>("target");
    QTest::addColumn<QPoint>("where");  // relative to the label's top-left corner

    // The click points lie on the labels' text; the rows further down use blank corners.
    QTest::newRow("copyright opens the home page")
        << "LblCopyright" << QUrl(QStringLiteral(TESMORO_HOME_URL)) << QPoint(200, 8);
    QTest::newRow("download center opens the download page")
        << "LblAD" << siteUrl("/download.htm") << QPoint(230, 8);
    QTest::newRow("mail opens a message to support")
        << "LblEmail" << QUrl(QStringLiteral("mailto:" TESMORO_SUPPORT_MAIL)) << QPoint(200, 8);
    // Clicks count anywhere in the rectangle, also left of right-aligned text.
    QTest::newRow("blank corner of the download label")
        << "LblAD" << siteUrl("/download.htm") << QPoint(1, 1);
    QTest::newRow("blank corner of the mail label")
        << "LblEmail" << QUrl(QStringLiteral("mailto:" TESMORO_SUPPORT_MAIL)) << QPoint(1, 15);
}

void MainWindowTest::linksOpenTheirTargets() {
    QFETCH(QString, label);
    QFETCH(QUrl, target);
    QFETCH(QPoint, where);
    auto* link = m_window->findChild<QLabel*>(label);
    QVERIFY(link != nullptr);
    // Makes sure the point is inside the label, so changed geometry fails here and not with a
    // click that misses.
    QVERIFY(link->rect().contains(where));
    QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, where);
    // Exactly one URL, asked of the platform and not opened for real.
    QCOMPARE(m_platform->openedUrls, QList<QUrl>{target});
    // No pointing-hand cursor is set and the text is not underlined: links look like plain labels.
    QVERIFY2(!link->testAttribute(Qt::WA_SetCursor), "links keep the ordinary pointer");
    QVERIFY(!link->font().underline());
}

void MainWindowTest::doubleClickOnLinkOpensOnce() {
    // However a double click's events arrive, it may open the target only once.
    test::doubleClick(child<QLabel>("LblCopyright"));
    QCOMPARE(m_platform->openedUrls.size(), 1);
}

void MainWindowTest::tellsAssistiveToolsWhatEachControlIs_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    // Roles are kept as ints because the column is an int.
    const int edit = QAccessible::EditableText;
    const int link = QAccessible::Link;
    const int button = QAccessible::Button;
    // The boxes take their names from their labels and have no description.
    QTest::newRow("Text1") << "Text1" << edit << "LRC文件输入"
                           << "";
    QTest::newRow("TxtSavePath") << "TxtSavePath" << edit << "输出文件路径"
                                 << "";
    QTest::newRow("TxtNamePrefix") << "TxtNamePrefix" << edit << "文件名前缀"
                                   << "";
    // The parts of the length: the length's label, without its remark, and the unit.
    QTest::newRow("TxtHour") << "TxtHour" << edit << "目标分割时长：小时"
                             << "";
    QTest::newRow("TxtMin") << "TxtMin" << edit << "目标分割时长：分"
                            << "";
    QTest::newRow("TxtSec") << "TxtSec" << edit << "目标分割时长：秒"
                            << "";
    // The browse buttons get names that say what they browse for, which differ from their visible
    // "浏览...".
    QTest::newRow("CmdFile1") << "CmdFile1" << button << "浏览 LRC 文件"
                              << "选择LRC歌词文件";
    QTest::newRow("CmdSavePath") << "CmdSavePath" << button << "浏览输出文件夹"
                                 << "选择输出文件夹";
    QTest::newRow("CmdOptions") << "CmdOptions" << button << "选项..."
                                << "分割位置、音频和播放器选项";
    // A link's description is its target URL as text.
    QTest::newRow("LblEmail") << "LblEmail" << link
                              << QStringLiteral("技术支持 E-mail: " TESMORO_SUPPORT_MAIL)
                              << QStringLiteral("mailto:" TESMORO_SUPPORT_MAIL);
    QTest::newRow("LblCopyright") << "LblCopyright" << link << "Copyright (C) Velkarn"
                                  << QUrl(QStringLiteral(TESMORO_HOME_URL)).toString();
    QTest::newRow("LblAD") << "LblAD" << link << "更多歌词、字幕工具 尽在Velkarn下载中心"
                           << siteUrl("/download.htm").toString();
    // The plain labels stay what Qt makes of them.
    QTest::newRow("Label1") << "Label1" << int(QAccessible::StaticText) << "LRC文件输入"
                            << "";
    // The window is a frame named by its title, not a filler.
    QTest::newRow("FrmTesmoro") << "FrmTesmoro" << int(QAccessible::Window) << "Tesmoro 0.1"
                                << "";
}

void MainWindowTest::tellsAssistiveToolsWhatEachControlIs() {
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(QString, description);

    // The window itself is looked up by name, as in the key test.
    QWidget* widget = control == m_window->objectName() ? static_cast<QWidget*>(m_window)
                                                        : m_window->findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    // Each widget's accessible interface reports its role, name and description.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible != nullptr);
    QCOMPARE(int(accessible->role()), role);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(accessible->text(QAccessible::Description), description);
}

void MainWindowTest::labelsAreTiedToTheirBoxes_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QStringList>("labels");

    QTest::newRow("Text1") << "Text1" << QStringList{"Label1"};
    QTest::newRow("TxtSavePath") << "TxtSavePath" << QStringList{"Label2"};
    QTest::newRow("TxtNamePrefix") << "TxtNamePrefix" << QStringList{"Label3"};
    // The length's label goes with its first part.
    QTest::newRow("TxtHour") << "TxtHour" << QStringList{"LblHour", "LblOpt"};
    QTest::newRow("TxtMin") << "TxtMin" << QStringList{"Label4"};
    QTest::newRow("TxtSec") << "TxtSec" << QStringList{"Label5"};
}

// Each box names the labels that label it, and each of those labels names the box.
void MainWindowTest::labelsAreTiedToTheirBoxes() {
    QFETCH(QString, box);
    QFETCH(QStringList, labels);

    // Collects the object names of the partners in one relation, keeping only pairs whose kind
    // includes it, and sorts them so that the order does not matter.
    const auto names = [](QAccessibleInterface* accessible, QAccessible::Relation relation) {
        QStringList found;
        for (const auto& [other, kind] : accessible->relations(relation)) {
            if (kind & relation)
                found << other->object()->objectName();
        }
        found.sort();
        return found;
    };
    QAccessibleInterface* accessibleBox =
        QAccessible::queryAccessibleInterface(m_window->findChild<QWidget*>(box));
    QVERIFY(accessibleBox != nullptr);
    // Sorted like the found names, so the comparison ignores order.
    labels.sort();
    QCOMPARE(names(accessibleBox, QAccessible::Label), labels);
    for (const QString& label : labels) {
        auto* widget = m_window->findChild<QLabel*>(label);
        QVERIFY(widget != nullptr);
        // The label's buddy must be the box, so that the label's mnemonic moves focus there.
        QCOMPARE(widget->buddy(), m_window->findChild<QWidget*>(box));
        QAccessibleInterface* accessibleLabel = QAccessible::queryAccessibleInterface(widget);
        // The reverse relation, from the label, must name only this box.
        QCOMPARE(names(accessibleLabel, QAccessible::Labelled), QStringList{box});
    }
}

void MainWindowTest::linkPressActionOpensTarget_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QUrl>("target");
    QTest::newRow("LblEmail") << "LblEmail" << QUrl(QStringLiteral("mailto:" TESMORO_SUPPORT_MAIL));
    QTest::newRow("LblCopyright") << "LblCopyright" << QUrl(QStringLiteral(TESMORO_HOME_URL));
    QTest::newRow("LblAD") << "LblAD" << siteUrl("/download.htm");
}

// A screen reader "presses" a link through its action, as the mouse clicks it.
void MainWindowTest::linkPressActionOpensTarget() {
    QFETCH(QString, label);
    QFETCH(QUrl, target);
    QAccessibleInterface* accessible =
        QAccessible::queryAccessibleInterface(m_window->findChild<QWidget*>(label));
    QVERIFY(accessible != nullptr);
    QAccessibleActionInterface* actions = accessible->actionInterface();
    QVERIFY(actions != nullptr);
    // The press action must be the only action offered.
    QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    // The action alone, with no mouse event, must reach the platform.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(m_platform->openedUrls, QList<QUrl>{target});
}

void MainWindowTest::inputPathFillsFolderAndPrefix_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");  // "keep" rows leave the typed texts alone
    QTest::addColumn<QString>("prefix");

    const QString keepFolder = QStringLiteral("typed folder");
    const QString keepPrefix = QStringLiteral("typed prefix");
    // The folder is everything up to and including the last separator, and the prefix runs from
    // there to the last dot.
    QTest::newRow("file in a folder") << native("/Music/song.lrc") << native("/Music/") << "song";
    QTest::newRow("file at the root") << native("/a.lrc") << native("/") << "a";
    QTest::newRow("only the last dot counts")
        << native("/x/my.song.txt") << native("/x/") << "my.song";
    // A name with no separator fills an empty folder.
    QTest::newRow("bare name empties the folder") << "song.lrc"
                                                  << ""
                                                  << "song";
    // Five characters are the fewest that fill: one before the dot, the dot, and three after it.
    QTest::newRow("shortest name that derives") << "a.lrc"
                                                << ""
                                                << "a";
    // An empty prefix is still filled: only the shape of the extension decides.
    QTest::newRow("separator right before the dot") << native("/a/.lrc") << native("/a/") << "";
    QTest::newRow("Chinese names") << native("/歌词/晚风.lrc") << native("/歌词/") << "晚风";
    // The rows below keep the typed texts. ".lrc" is too short; "lrc2" and "lr" are not three
    // characters after the dot; and "/a.bc/" has its dot in the right place but a separator among
    // the three characters.
    QTest::newRow("nothing but an extension") << ".lrc" << keepFolder << keepPrefix;
    QTest::newRow("four-character extension")
        << native("/Music/song.lrc2") << keepFolder << keepPrefix;
    QTest::newRow("two-character extension")
        << native("/Music/song.lr") << keepFolder << keepPrefix;
    QTest::newRow("separator inside the extension") << native("/a.bc/") << keepFolder << keepPrefix;
    // Characters, not UTF-16 units: U+20000 is one character in two units.
    QTest::newRow("wide character is one character")
        << native("/x.\U00020000bc") << native("/") << "x";
    // In UTF-16 units "/a.b" followed by U+20000 would have its dot four units from the end, but
    // in characters it is only three from the end, so nothing fills.
    QTest::newRow("wide character does not make a dot appear")
        << native("/a.b\U00020000") << keepFolder << keepPrefix;
}

void MainWindowTest::inputPathFillsFolderAndPrefix() {
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(QString, prefix);

    // Typed texts are set first, so rows that do not fill can show that the boxes are untouched.
    box("TxtSavePath")->setText(QStringLiteral("typed folder"));
    box("TxtNamePrefix")->setText(QStringLiteral("typed prefix"));
    // Caret at the start of the prefix, so a fill that moves it to the end can be seen.
    box("TxtNamePrefix")->setCursorPosition(0);
    // setText is enough to fill the boxes: a change made by the program counts as much as one
    // typed.
    box("Text1")->setText(path);

    QCOMPARE(box("TxtSavePath")->text(), folder);
    QCOMPARE(box("TxtNamePrefix")->text(), prefix);
    // The caret check applies only to filled prefixes, which put the caret at the end.
    if (prefix != QLatin1String("typed prefix")) {
        QCOMPARE(box("TxtNamePrefix")->cursorPosition(), prefix.size());
    }
    // setText leaves the caret at the end of Text1, and the fill must not move it.
    QCOMPARE(box("Text1")->cursorPosition(), path.size());
}

void MainWindowTest::typingFillsOnlyOnceTheNameIsComplete() {
    // "/d/a.lrc" has 8 characters, and only the last of them completes the name.
    const QString path = native("/d/a.lrc");
    QLineEdit* input = box("Text1");
    for (qsizetype i = 0; i < path.size(); ++i) {
        // One character per step, sent as key events, with the boxes checked after each.
        typeText(input, path.mid(i, 1));
        const bool complete = i == path.size() - 1;
        QCOMPARE(input->text(), path.left(i + 1));
        // Until the name is complete, the boxes keep their defaults, which are empty.
        QCOMPARE(box("TxtSavePath")->text(), complete ? native("/d/") : QString());
        QCOMPARE(box("TxtNamePrefix")->text(), complete ? QStringLiteral("a") : QString());
    }
    // A ninth character spoils the extension; the boxes keep what they got.
    typeText(input, QStringLiteral("x"));
    // No fill happens, and nothing is cleared either.
    QCOMPARE(box("TxtSavePath")->text(), native("/d/"));
    QCOMPARE(box("TxtNamePrefix")->text(), QStringLiteral("a"));

    // Chinese characters typed through key events count one each.
    input->clear();
    // "晚风.歌词本" has three characters after its dot, so a name in Chinese fills just as a Latin one
    // does.
    typeText(input, native("/歌/晚风.歌词本"));
    QCOMPARE(box("TxtSavePath")->text(), native("/歌/"));
    QCOMPARE(box("TxtNamePrefix")->text(), QStringLiteral("晚风"));
}

void MainWindowTest::editsLeaveTheCaretWhereTheyPutIt_data() {
    QTest::addColumn<int>("edit");
    QTest::addColumn<QString>("what");  // typed, pasted or composed text
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("prefix");

    // Each edit starts in "/tmp/abc/song.lrc" with the caret after "/tmp".
    QTest::newRow("typing") << int(Edit::Type) << "XY" << native("/tmpXY/abc/song.lrc") << 6
                            << native("/tmpXY/abc/") << "song";
    QTest::newRow("typing Chinese") << int(Edit::Type) << "歌词" << native("/tmp歌词/abc/song.lrc")
                                    << 6 << native("/tmp歌词/abc/") << "song";
    QTest::newRow("pasting") << int(Edit::Paste) << "XY" << native("/tmpXY/abc/song.lrc") << 6
                             << native("/tmpXY/abc/") << "song";
    // Delete takes the "/" after the caret and leaves the caret at 4; Backspace takes the "p"
    // before it and leaves it at 3.
    QTest::newRow("Delete") << int(Edit::Delete) << "" << native("/tmpabc/song.lrc") << 4
                            << native("/tmpabc/") << "song";
    QTest::newRow("Backspace") << int(Edit::Backspace) << "" << native("/tm/abc/song.lrc") << 3
                               << native("/tm/abc/") << "song";
    // One composed BMP character moves the caret from 4 to 5; U+20000 is two UTF-16 units, and
    // QLineEdit counts its caret in units, so it ends at 6.
    QTest::newRow("composing") << int(Edit::Compose) << "歌" << native("/tmp歌/abc/song.lrc") << 5
                               << native("/tmp歌/abc/") << "song";
    QTest::newRow("composing a wide character")
        << int(Edit::Compose) << "𠀀" << native("/tmp𠀀/abc/song.lrc") << 6 << native("/tmp𠀀/abc/")
        << "song";
}

// Only the caret's place is the window's business: every change still fills the folder
// and prefix from the path.
void MainWindowTest::editsLeaveTheCaretWhereTheyPutIt() {
    QFETCH(int, edit);
    QFETCH(QString, what);
    QFETCH(QString, after);
    QFETCH(int, caret);
    QFETCH(QString, folder);
    QFETCH(QString, prefix);

    QLineEdit* input = box("Text1");
    // Starts every row from the same path, with the caret after "/tmp".
    input->setText(native("/tmp/abc/song.lrc"));
    input->setCursorPosition(4);
    switch (Edit(edit)) {
        case Edit::Type:
            typeText(input, what);
            break;
        case Edit::Paste:
            // Pastes through the real clipboard with Ctrl+V, which replaces whatever the clipboard
            // held.
            QGuiApplication::clipboard()->setText(what);
            QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
            break;
        case Edit::Delete:
            QTest::keyClick(input, Qt::Key_Delete);
            break;
        case Edit::Backspace:
            QTest::keyClick(input, Qt::Key_Backspace);
            break;
        case Edit::Compose: {
            // An input method shows what is being composed first, then commits it.
            QInputMethodEvent preedit(QStringLiteral("ge"), {});
            QApplication::sendEvent(input, &preedit);
            QCOMPARE(input->cursorPosition(), 4);
            // A commit with no preedit of its own ends the composition and inserts the committed
            // text.
            QInputMethodEvent commit;
            commit.setCommitString(what);
            QApplication::sendEvent(input, &commit);
            break;
        }
    }
    QCOMPARE(input->text(), after);
    // A caret left anywhere other than where the edit put it fails, whatever the fill did.
    QCOMPARE(input->cursorPosition(), caret);
    QCOMPARE(box("TxtSavePath")->text(), folder);
    QCOMPARE(box("TxtNamePrefix")->text(), prefix);
}

void MainWindowTest::fillingFolderLeavesItsCaret() {
    QLineEdit* folder = box("TxtSavePath");
    // The box starts as U+20000 followed by "abcdef".
    folder->setText(QStringLiteral("\U00020000abcdef"));
    folder->setCursorPosition(3);  // after the wide character and "a": two characters in
    box("Text1")->setText(native("/ab/song.lrc"));
    QCOMPARE(folder->text(), native("/ab/"));
    // The caret keeps its place counted in characters: two characters in the old text, and two in
    // "/ab/", which is two units.
    QCOMPARE(folder->cursorPosition(), 2);

    // A shorter text puts the caret at its end.
    folder->setCursorPosition(folder->text().size());
    box("Text1")->setText(native("/a.lrc"));
    QCOMPARE(folder->text(), native("/"));
    // The caret was at the end, past what "/" holds, so it is moved to the end of "/", at 1.
    QCOMPARE(folder->cursorPosition(), 1);
}

void MainWindowTest::longInputPathIsNotCut() {
    // More than 40000 characters, longer than QLineEdit's default maximum length of 32767, so the
    // box must allow more for the text to survive whole.
    const QString path = native(QStringLiteral("/") + QString(40000, QLatin1Char('d')) +
                                QStringLiteral("/song.lrc"));
    box("Text1")->setText(path);
    QCOMPARE(box("Text1")->text().size(), path.size());
    // The fill still works at this length.
    QCOMPARE(box("TxtNamePrefix")->text(), QStringLiteral("song"));
}

void MainWindowTest::dropTakesFirstFileOnly_data() {
    QTest::addColumn<bool>("files");  // a file list, or a piece of text
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QString>("input");  // Text1 afterwards
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("prefix");

    // Of three files, only the first is taken: its path goes into Text1 and fills the folder and
    // prefix.
    QTest::newRow("three files") << true
                                 << QStringList{"/music/one.lrc", "/music/two.lrc",
                                                "/other/three.lrc"}
                                 << native("/music/one.lrc") << native("/music/") << "one";
    // Neither is lyrics: the drop is taken (not inserted as text) and the boxes stay.
    QTest::newRow("other kind with a dotted name") << true << QStringList{"/d/dir.old"} << "start"
                                                   << "kept"
                                                   << "kept";
    QTest::newRow("file without extension") << true << QStringList{"/d/readme"} << "start"
                                            << "kept"
                                            << "kept";
    // Text holding a path is refused at entering, so nothing is inserted and every box stays.
    QTest::newRow("selected text") << false << QStringList{"/music/song.lrc"} << "start"
                                   << "kept"
                                   << "kept";
}

void MainWindowTest::dropTakesFirstFileOnly() {
    QFETCH(bool, files);
    QFETCH(QStringList, dropped);
    QFETCH(QString, input);
    QFETCH(QString, folder);
    QFETCH(QString, prefix);

    QLineEdit* text1 = box("Text1");
    // Caret at the start, so that dropped text inserted at the caret would show.
    text1->setText(QStringLiteral("start"));
    text1->setCursorPosition(0);
    box("TxtSavePath")->setText(QStringLiteral("kept"));
    box("TxtNamePrefix")->setText(QStringLiteral("kept"));

    // Text drops join the paths with newlines into a single piece of text.
    const auto data = files ? fileDrop(dropped) : textDrop(dropped.join(QLatin1Char('\n')));
    const DropAnswer answer = dragAndDrop(text1, data.get());
    // Files are always taken, even those that fill nothing, and text never is.
    QCOMPARE(answer.enterAccepted, files);
    QCOMPARE(answer.dropAccepted, files);
    // Taking a path must never tell the file manager that the file moved here.
    if (files)
        QCOMPARE(answer.action, Qt::CopyAction);
    QCOMPARE(text1->text(), input);
    QCOMPARE(box("TxtSavePath")->text(), folder);
    QCOMPARE(box("TxtNamePrefix")->text(), prefix);
    // A taken path shows its end, as setText does.
    if (files && input != QLatin1String("start"))
        QCOMPARE(text1->cursorPosition(), input.size());
}

void MainWindowTest::openFileDialogFillsInputPath_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("chosen");  // empty: cancelled
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("prefix");

    // A chosen file replaces the text and fills the prefix from it.
    QTest::newRow("chosen file") << "" << native("/music/歌.lrc") << native("/music/歌.lrc")
                                 << "歌";
    QTest::newRow("cancelled while empty") << ""
                                           << ""
                                           << ""
                                           << "";
    // Cancelling leaves the path as it was, along with the prefix it gave.
    QTest::newRow("cancelled keeps the path")
        << native("/old/a.lrc") << "" << native("/old/a.lrc") << "a";
    // Choosing the same file again changes no text.
    QTest::newRow("same file again")
        << native("/old/a.lrc") << native("/old/a.lrc") << native("/old/a.lrc") << "a";
}

void MainWindowTest::openFileDialogFillsInputPath() {
    QFETCH(QString, before);
    QFETCH(QString, chosen);
    QFETCH(QString, input);
    QFETCH(QString, prefix);

    // Caret at 0, so replacing the text can be told apart from leaving it.
    box("Text1")->setText(before);
    box("Text1")->setCursorPosition(0);
    // The fake returns this as the chosen file; an empty string acts as a cancel.
    m_platform->nextOpenFile = chosen;
    QTest::mouseClick(child<QPushButton>("CmdFile1"), Qt::LeftButton);

    // One request per click.
    QCOMPARE(m_platform->openFileRequests.size(), 1);
    const FakePlatform::Request& request = m_platform->openFileRequests.first();
    // The dialog is parented to the main window.
    QCOMPARE(request.parent.data(), static_cast<QWidget*>(m_window));
    QCOMPARE(request.title, QStringLiteral("打开"));
    QCOMPARE(request.filter, QStringLiteral("LRC歌词文件 (*.lrc)"));
    QCOMPARE(box("Text1")->text(), input);
    QCOMPARE(box("TxtNamePrefix")->text(), prefix);
    // A chosen file replaces the whole text and shows its end; a cancel moves nothing.
    QCOMPARE(box("Text1")->cursorPosition(), chosen.isEmpty() ? 0 : int(input.size()));
}

void MainWindowTest::folderPickerEndsWithSeparator_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("chosen");  // empty: cancelled
    QTest::addColumn<QString>("after");

    // A chosen folder gets one separator added, unless it already ends with one, as the root does.
    QTest::newRow("folder gains a separator") << "" << native("/music") << native("/music/");
    QTest::newRow("root stays as it is") << "" << native("/") << native("/");
    QTest::newRow("trailing separator is not doubled")
        << "" << native("/music/") << native("/music/");
    // A cancel leaves the box alone, empty or not.
    QTest::newRow("cancelled while empty") << ""
                                           << ""
                                           << "";
    QTest::newRow("cancelled keeps the folder") << native("/old/") << "" << native("/old/");
    QTest::newRow("Chinese folder") << native("/旧") << native("/歌词") << native("/歌词/");
}

void MainWindowTest::folderPickerEndsWithSeparator() {
    QFETCH(QString, before);
    QFETCH(QString, chosen);
    QFETCH(QString, after);

    QLineEdit* folder = box("TxtSavePath");
    folder->setText(before);
    // Caret at 1, or at 0 in an empty box.
    const int caret = qMin(1, int(before.size()));
    folder->setCursorPosition(caret);
    // The fake returns this folder; empty means cancelled.
    m_platform->nextFolder = chosen;
    QTest::mouseClick(child<QPushButton>("CmdSavePath"), Qt::LeftButton);

    QCOMPARE(m_platform->folderRequests.size(), 1);
    QCOMPARE(m_platform->folderRequests.first().parent.data(), static_cast<QWidget*>(m_window));
    QCOMPARE(m_platform->folderRequests.first().title, QStringLiteral("请选择文件保存目录..."));
    QCOMPARE(folder->text(), after);
    // The caret keeps its place but is cut to the new length: "/旧" with the caret at 1 becomes
    // "/歌词/" with the caret still at 1.
    QCOMPARE(folder->cursorPosition(), qMin(caret, int(after.size())));
}

void MainWindowTest::pickersOpenWhereThePathPoints_data() {
    QTest::addColumn<QString>("input");   // Text1, relative to a fresh folder; "~" for none
    QTest::addColumn<QString>("folder");  // TxtSavePath, the same way
    QTest::addColumn<QString>("fileStart");
    QTest::addColumn<QString>("folderStart");

    // "~" marks an empty box in input columns and the home folder in start columns.
    const QString home = QStringLiteral("~");
    QTest::newRow("empty boxes") << home << home << home << home;
    QTest::newRow("file in an existing folder") << "歌词/晚风.lrc"
                                                << "歌词/"
                                                << "歌词"
                                                << "歌词";
    // The file need not exist: its folder is enough.
    QTest::newRow("file not there yet, folder is") << "歌词/none.lrc"
                                                   << "歌词"
                                                   << "歌词"
                                                   << "歌词";
    // A folder that does not exist sends both pickers home.
    QTest::newRow("missing folders") << "gone/a.lrc"
                                     << "gone/" << home << home;
    // A folder box naming a file is not an existing folder, so the folder picker starts at home.
    QTest::newRow("folder box holds a file") << "歌词/晚风.lrc"
                                             << "歌词/晚风.lrc"
                                             << "歌词" << home;
}

// The open dialog starts in the folder of the input path and the folder picker at the
// output folder, each when that folder exists; otherwise both start at home.
void MainWindowTest::pickersOpenWhereThePathPoints() {
    QFETCH(QString, input);
    QFETCH(QString, folder);
    QFETCH(QString, fileStart);
    QFETCH(QString, folderStart);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QDir root(work.path());
    // The one existing folder, with one lyrics file in it.
    QVERIFY(root.mkpath(QStringLiteral("歌词")));
    QVERIFY(writeFile(root.filePath(QStringLiteral("歌词/晚风.lrc")), "[00:01.00]a\r\n"));
    // Box text: empty for "~", otherwise a native absolute path under the fresh folder.
    const auto place = [&root](const QString& path) {
        return path == QLatin1String("~") ? QString() : native(root.filePath(path));
    };
    // Expected start folder: home for "~", otherwise the native path under the fresh folder.
    const auto start = [&root](const QString& path) {
        return native(path == QLatin1String("~") ? QDir::homePath() : root.filePath(path));
    };

    box("Text1")->setText(place(input));
    // Set after Text1, because Text1's change fills the folder box and would otherwise overwrite
    // this text.
    box("TxtSavePath")->setText(place(folder));
    // Both pickers act as cancelled, so the first click changes no box before the second reads its
    // start.
    m_platform->nextOpenFile.clear();
    m_platform->nextFolder.clear();
    QTest::mouseClick(child<QPushButton>("CmdFile1"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>("CmdSavePath"), Qt::LeftButton);

    QCOMPARE(m_platform->openFileRequests.size(), 1);
    QCOMPARE(m_platform->openFileRequests.first().startFolder, start(fileStart));
    QCOMPARE(m_platform->folderRequests.size(), 1);
    QCOMPARE(m_platform->folderRequests.first().startFolder, start(folderStart));
}

void MainWindowTest::refusedSplitKeepsEveryText_data() {
    QTest::addColumn<QStringList>("texts");  // Text1 to TxtSec
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detail");

    // Each row breaks one rule and expects the warning and the detail for it.
    QTest::newRow("no input file") << QStringList{"", "/out/", "p", "0", "30", "0"}
                                   << messages::kBadInputFile << "输入文件名必须以“lrc”结尾";
    QTest::newRow("empty prefix") << QStringList{"/in/a.lrc", "/out/", "", "0", "30", "0"}
                                  << messages::kBadPrefix << "文件前缀为空";
    QTest::newRow("empty folder") << QStringList{"/in/a.lrc", "", "p", "0", "30", "0"}
                                  << messages::kBadOutputFolder << "输出路径为空";
    QTest::newRow("negative hours") << QStringList{"/in/a.lrc", "/out/", "p", "-1", "30", "0"}
                                    << messages::kBadInterval << "小时、分、秒都不能小于 0";
    // Blanks around the texts are kept, and " 1" and "59 " give 0 hours, 1 minute and 59 seconds,
    // which is refused: with 0 hours the minutes must be at least 2, and seconds do not count.
    QTest::newRow("blanks are kept, too short")
        << QStringList{" /in/a.lrc", " /out/ ", " p ", " 0 ", " 1", "59 "}
        << messages::kIntervalTooShort << "小时为 0 时，分钟至少为 2；秒数不计在内";
}

void MainWindowTest::refusedSplitKeepsEveryText() {
    QFETCH(QStringList, texts);
    QFETCH(QString, message);
    QFETCH(QString, detail);

    // Text1 first: its change would otherwise overwrite the folder and prefix.
    for (int i = 0; i < 6; ++i)
        box(kBoxes[i])->setText(native(texts[i]));
    QTest::mouseClick(child<QPushButton>("CmdStart"), Qt::LeftButton);

    // Exactly one warning, shown through the platform with the main window as parent.
    QCOMPARE(m_platform->messages.size(), 1);
    QCOMPARE(m_platform->messages.first().kind, MessageKind::Warning);
    QCOMPARE(m_platform->messages.first().text, message);
    QCOMPARE(m_platform->messages.first().detail, detail);
    QCOMPARE(m_platform->messages.first().parent.data(), static_cast<QWidget*>(m_window));
    // Every box, blanks included, reads as it was set.
    for (int i = 0; i < 6; ++i)
        QCOMPARE(box(kBoxes[i])->text(), native(texts[i]));
    QVERIFY(m_window->isVisible());
    // A refusal does not end the program.
    QCOMPARE(m_platform->quitRequests, 0);
}

void MainWindowTest::completedSplitWritesFilesAndEnds() {
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString input = QDir(work.path()).filePath(QStringLiteral("歌.lrc"));
    // Lines at 00:01 and 02:30 with a length of 2 minutes give two pieces, 歌1.lrc and 歌2.lrc, with
    // the prefix 歌 taken from the file name.
    QVERIFY(writeFile(input, "[00:01.00]one\r\n[02:30.00]two\r\n"));

    box("Text1")->setText(native(input));  // folder and prefix follow from the path
    // Two minutes, so that the second line falls into a second piece.
    box("TxtMin")->setText(QStringLiteral("2"));
    QTest::mouseClick(child<QPushButton>("CmdStart"), Qt::LeftButton);

    // A completion gives no plain message; it is asked as a question, while the window is still
    // visible.
    QVERIFY(m_platform->messages.isEmpty());
    QCOMPARE(m_platform->questions.size(), 1);
    QCOMPARE(m_platform->questions.first().kind, MessageKind::Information);
    QCOMPARE(m_platform->questions.first().text, QString::fromUtf8(messages::kJobCompleted));
    QCOMPARE(m_platform->questions.first().detail,
             QStringLiteral("已写入 2 个文件，位于 %1").arg(native(work.path() + "/")));
    QVERIFY2(m_platform->questions.first().parentVisible, "the message comes before the close");
    // One quit request, and the window is hidden afterwards.
    QCOMPARE(m_platform->quitRequests, 1);
    QVERIFY(!m_window->isVisible());

    const QDir out(work.path());
    QVERIFY(out.exists(QStringLiteral("歌1.lrc")));
    QVERIFY(out.exists(QStringLiteral("歌2.lrc")));
    // The job's scratch files are gone from the scratch folder.
    QVERIFY(!QDir(m_scratch->path()).exists(QStringLiteral("lrccon.tmp")));
    QVERIFY(!QDir(m_scratch->path()).exists(QStringLiteral("lrccon2.tmp")));

    // The closed window is destroyed, not hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_window.isNull());
}

// A failed split leaves the window open with every box as it was, so a mistyped path
// can be corrected and the split run again from the start.
void MainWindowTest::failedSplitKeepsTheWindowForAnotherTry() {
    QTemporaryDir work;
    QVERIFY(work.isValid());
    // This file is never created, so the split fails opening it.
    const QString missing = native(QDir(work.path()).filePath(QStringLiteral("missing.lrc")));
    box("Text1")->setText(missing);
    box("TxtMin")->setText(QStringLiteral("2"));
    // Snapshot of every box just before the failed split.
    const QStringList before = [this] {
        QStringList texts;
        for (const char* name : kBoxes)
            texts << box(name)->text();
        return texts;
    }();
    QTest::mouseClick(child<QPushButton>("CmdStart"), Qt::LeftButton);

    QCOMPARE(m_platform->messages.size(), 1);
    QCOMPARE(m_platform->messages.first().kind, MessageKind::Warning);
    QCOMPARE(m_platform->messages.first().text, QString::fromUtf8(messages::kJobFailed));
    // The detail names the missing path in its native form.
    QCOMPARE(m_platform->messages.first().detail,
             QStringLiteral("无法打开“%1”：文件或文件夹不存在").arg(missing));
    QVERIFY(m_platform->messages.first().parentVisible);
    QCOMPARE(m_platform->quitRequests, 0);
    // Neither a quit nor a close: the window stays open for another try.
    QVERIFY(m_window->isVisible());
    for (int i = 0; i < 6; ++i)
        QCOMPARE(box(kBoxes[i])->text(), before[i]);

    // The corrected path splits from file 1 on, as a first split would.
    const QString input = QDir(work.path()).filePath(QStringLiteral("real.lrc"));
    // The same two lines as the completed split, so two pieces are expected.
    QVERIFY(writeFile(input, "[00:01.00]one\r\n[02:30.00]two\r\n"));
    box("Text1")->setText(native(input));
    QTest::mouseClick(child<QPushButton>("CmdStart"), Qt::LeftButton);
    // Still one warning, so the second split added none, and one completion question.
    QCOMPARE(m_platform->messages.size(), 1);
    QCOMPARE(m_platform->questions.size(), 1);
    QCOMPARE(m_platform->questions.last().text, QString::fromUtf8(messages::kJobCompleted));
    QCOMPARE(m_platform->quitRequests, 1);
    const QDir out(work.path());
    QVERIFY(out.exists(QStringLiteral("real1.lrc")));
    QVERIFY(out.exists(QStringLiteral("real2.lrc")));
    // The failed try wrote no pieces, so numbering begins at 1 and stops at 2.
    QVERIFY(!out.exists(QStringLiteral("real3.lrc")));
}

void MainWindowTest::exitClosesOnlyTheMainWindow() {
    // Opens the About window, which is found below among the top-level widgets.
    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
    QPointer<QWidget> about;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<AboutWindow*>(widget) != nullptr)
            about = widget;
    }
    QVERIFY(about != nullptr);

    QTest::mouseClick(child<QPushButton>("CmdExit"), Qt::LeftButton);
    // Exit hides the main window, and the deferred delete then destroys it.
    QVERIFY(!m_window->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_window.isNull());

    // The About window stays, and closing it is what will end the program.
    QVERIFY(about->isVisible());
    // The About window quits the program when it closes, so Exit alone makes no quit request.
    QVERIFY(about->testAttribute(Qt::WA_QuitOnClose));
    QCOMPARE(m_platform->quitRequests, 0);
}

OptionsWindow* MainWindowTest::openOptions() {
    QTest::mouseClick(child<QPushButton>("CmdOptions"), Qt::LeftButton);
    // The options window is a child of the main window, so findChild finds it.
    auto* options = m_window->findChild<OptionsWindow*>();
    // Waits only when the window was found, so that the caller's QVERIFY reports a missing one;
    // the result of the wait is not needed.
    if (options != nullptr)
        (void)QTest::qWaitForWindowExposed(options);
    return options;
}

// Changes the options as a user would: open the window, set its controls, press OK.
void MainWindowTest::setOptions(const std::function<void(OptionsWindow&)>& change) {
    OptionsWindow* options = openOptions();
    QVERIFY(options != nullptr);
    change(*options);
    QTest::mouseClick(options->findChild<QPushButton*>(QStringLiteral("CmdOK")), Qt::LeftButton);
    // Runs the deferred deletes, so that an options window closed by OK is gone and the next
    // findChild sees none.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_window->findChild<OptionsWindow*>() == nullptr);
}

namespace {

template <typename T>
T* control(QWidget& window, const char* name) {
    return window.findChild<T*>(QLatin1String(name));
}

void choose(QWidget& window, const char* name) {
    // click() emits the button's signals as a user's click does, so radio buttons also switch
    // their group.
    control<QAbstractButton>(window, name)->click();
}

void tick(QWidget& window, const char* name, bool on) {
    // setChecked emits toggled but not clicked.
    control<QCheckBox>(window, name)->setChecked(on);
}

}  // namespace

void MainWindowTest::defaultOptionsLeaveTheWindowAsItWas() {
    // At the defaults, the summary button is hidden and the length boxes are enabled.
    QVERIFY(!child<QPushButton>("CmdOptionsSummary")->isVisible());
    for (const char* name : {"TxtHour", "TxtMin", "TxtSec"})
        QVERIFY(box(name)->isEnabled());
    QCOMPARE(m_window->size(), test::kMainClientSize);

    // Choices that end back at the defaults take the summary away again.
    setOptions([](OptionsWindow& w) { tick(w, "ChkKeepHeader", true); });
    QVERIFY(child<QPushButton>("CmdOptionsSummary")->isVisible());
    setOptions([](OptionsWindow& w) { tick(w, "ChkKeepHeader", false); });
    QVERIFY(!child<QPushButton>("CmdOptionsSummary")->isVisible());

    // Cancel keeps what was there.
    OptionsWindow* options = openOptions();
    QVERIFY(options != nullptr);
    // The times source would disable the length boxes if accepted; Cancel must leave them enabled.
    choose(*options, "OptTimes");
    QTest::mouseClick(options->findChild<QPushButton*>(QStringLiteral("CmdCancel")),
                      Qt::LeftButton);
    QVERIFY(box("TxtHour")->isEnabled());
    QVERIFY(!child<QPushButton>("CmdOptionsSummary")->isVisible());
}

void MainWindowTest::optionsAreKeptBetweenStarts() {
    // 确定 takes only a recording that is there.
    QTemporaryDir music;
    QVERIFY(music.isValid());
    const QString recording = QDir(music.path()).filePath(QStringLiteral("歌.flac"));
    // A file of that name is enough for the recording to exist.
    QVERIFY(writeFile(recording, "fLaC"));
    setOptions([&recording](OptionsWindow& w) {
        choose(w, "OptTimes");
        // A single cut time.
        control<QLineEdit>(w, "TxtCutTimes")->setText(QStringLiteral("1:30"));
        tick(w, "ChkCutAudio", true);
        control<QLineEdit>(w, "TxtAudio")->setText(recording);
        tick(w, "ChkCarryLine", true);
        tick(w, "ChkApplyOffset", true);
        auto* encoding = control<QComboBox>(w, "CboEncoding");
        // Selects the encoding by its shown text.
        encoding->setCurrentIndex(encoding->findText(QStringLiteral("UTF-16BE")));
    });
    // Used before and after the rebuild: the times source disables the length boxes, and the
    // summary's tooltip names the chosen source, the audio cut and the encoding.
    const auto checkWindow = [this] {
        for (const char* name : {"TxtHour", "TxtMin", "TxtSec"})
            QVERIFY2(!box(name)->isEnabled(), name);
        auto* summary = child<QPushButton>("CmdOptionsSummary");
        QVERIFY(summary->isVisible());
        QVERIFY(summary->toolTip().contains(QStringLiteral("按时间列表分割")));
        QVERIFY(summary->toolTip().contains(QStringLiteral("同时分割音频")));
        QVERIFY(summary->toolTip().contains(QStringLiteral("UTF-16BE")));
        // Assistive tools hear the whole summary, however much of it the button shows.
        QCOMPARE(QAccessible::queryAccessibleInterface(summary)->text(QAccessible::Name),
                 QStringLiteral("选项：") + summary->toolTip());
    };
    checkWindow();

    // A new window, as at the next start, reads the same choices.
    delete m_window;
    const std::filesystem::path scratch = QFile::encodeName(m_scratch->path()).toStdString();
    m_window = new MainWindow(*m_platform, [scratch] { return scratch; });
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    checkWindow();

    // The summary opens the options window, which shows them.
    QTest::mouseClick(child<QPushButton>("CmdOptionsSummary"), Qt::LeftButton);
    OptionsWindow* options = m_window->findChild<OptionsWindow*>();
    QVERIFY(options != nullptr);
    QVERIFY(control<QRadioButton>(*options, "OptTimes")->isChecked());
    QCOMPARE(control<QLineEdit>(*options, "TxtCutTimes")->text(), QStringLiteral("1:30"));
    QVERIFY(control<QCheckBox>(*options, "ChkCutAudio")->isChecked());
    QCOMPARE(control<QLineEdit>(*options, "TxtAudio")->text(), recording);
    QVERIFY(control<QCheckBox>(*options, "ChkCarryLine")->isChecked());
    // A check left unticked stays unticked after the rebuild.
    QVERIFY(!control<QCheckBox>(*options, "ChkKeepHeader")->isChecked());
    QVERIFY(control<QCheckBox>(*options, "ChkApplyOffset")->isChecked());
    QCOMPARE(control<QComboBox>(*options, "CboEncoding")->currentText(),
             QStringLiteral("UTF-16BE"));
}

// Every control of the options window has a name for assistive tools, is reached by
// Tab, and the sources and checks have an Alt key of their own.
void MainWindowTest::everyOptionControlIsNamedAndReachable() {
    OptionsWindow* options = openOptions();
    QVERIFY(options != nullptr);
    // Everything enabled, so that Tab can visit every control.
    choose(*options, "OptTimes");
    tick(*options, "ChkCutAudio", true);
    // Every control of the options window, sources first; all must exist and have an accessible
    // name.
    const QStringList controls{"OptLength",      "OptTimes",       "TxtCutTimes", "OptCue",
                               "TxtCueSheet",    "CmdCueSheet",    "OptPieces",   "LstAudioPieces",
                               "CmdAudioPieces", "OptChapters",    "TxtChapters", "CmdChapters",
                               "ChkCutAudio",    "TxtAudio",       "CmdAudio",    "ChkCarryLine",
                               "ChkKeepHeader",  "ChkApplyOffset", "CboEncoding"};
    for (const QString& name : controls) {
        auto* widget = options->findChild<QWidget*>(name);
        QVERIFY2(widget != nullptr, qPrintable(name));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), qPrintable(name));
        // Radio buttons and check boxes must carry a "&" in their text, which gives each an Alt
        // key.
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            if (name.startsWith(QLatin1String("Opt")) || name.startsWith(QLatin1String("Chk")))
                QVERIFY2(button->text().contains(QLatin1Char('&')), qPrintable(name));
        }
    }
    // Tab from the first source visits every control that takes input; the radio
    // buttons of one group are one stop, so they are left out of the walk.
    QStringList visited;
    QWidget* widget = control<QWidget>(*options, "OptLength");
    for (int guard = 0; widget != nullptr && guard < 200; ++guard) {
        // Moves on before comparing, so the start is not counted and the walk ends when the chain
        // comes back round.
        widget = widget->nextInFocusChain();
        if (widget == control<QWidget>(*options, "OptLength"))
            break;
        // Sources are left out, since the radio buttons of one group are a single stop.
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() &&
            widget->isVisibleTo(options) && !widget->objectName().startsWith(QLatin1String("Opt")))
            visited << widget->objectName();
    }
    for (const QString& name : controls) {
        // The cue, pieces and chapters controls are not required in the walk; only the times
        // source and the audio cut were turned on.
        if (!name.startsWith(QLatin1String("Opt")) && name != QLatin1String("TxtCueSheet") &&
            name != QLatin1String("CmdCueSheet") && name != QLatin1String("LstAudioPieces") &&
            name != QLatin1String("CmdAudioPieces") && name != QLatin1String("TxtChapters") &&
            name != QLatin1String("CmdChapters"))
            QVERIFY2(visited.contains(name), qPrintable(name));
    }
    // The encoding's label is tied to its box, so Alt+E reaches it.
    auto* encodingLabel = control<QLabel>(*options, "LblEncoding");
    QCOMPARE(encodingLabel->buddy(), control<QWidget>(*options, "CboEncoding"));
    // Closing without OK leaves the options as they were.
    options->close();
}

void MainWindowTest::optionsShowInTheSplit_data() {
    QTest::addColumn<QString>("times");       // empty: by the length of 2 minutes
    QTest::addColumn<QStringList>("checks");  // ticked in the options window
    QTest::addColumn<QString>("encoding");    // as the list shows it
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("checked");  // the file looked into
    QTest::addColumn<QByteArray>("holds");
    QTest::addColumn<QByteArray>("lacks");

    const QStringList none;
    // The input has lines at 00:01, 01:00 and 02:30. With a length of 2 minutes the second piece
    // starts at 2:00, so "three" at 02:30 becomes [00:30.00] and "two" stays in piece 1.
    QTest::newRow("length") << "" << none << "与输入相同" << 2 << 2 << QByteArray("[00:30.00]three")
                            << QByteArray("two");
    // A cut at 1:30 moves "three" to 02:30 minus 1:30, which is [01:00.00].
    QTest::newRow("one time") << "1:30" << none << "与输入相同" << 2 << 2
                              << QByteArray("[01:00.00]three") << QByteArray("two");
    // Cuts at 0:30 and 2:00 give three pieces; the third starts at 2:00, so "three" becomes
    // [00:30.00].
    QTest::newRow("two times") << "0:30,2:00" << none << "与输入相同" << 3 << 3
                               << QByteArray("[00:30.00]three") << QByteArray("two");
    // With carry line, piece 2 opens with the line in force at the cut, "two", at [00:00.00], and
    // "one" stays behind.
    QTest::newRow("carry line") << "1:30" << QStringList{"ChkCarryLine"} << "与输入相同" << 2 << 2
                                << QByteArray("[00:00.00]two") << QByteArray("one");
    QTest::newRow("keep header") << "" << QStringList{"ChkKeepHeader"} << "与输入相同" << 2 << 2
                                 << QByteArray("[ti:Song]") << QByteArray("two");
    // The offset of 500 ms is worked into the times and its tag dropped: 02:30.00 minus 0.5 s
    // minus the 2:00 cut is [00:29.50].
    QTest::newRow("apply offset") << "" << QStringList{"ChkApplyOffset"} << "与输入相同" << 2 << 2
                                  << QByteArray("[00:29.50]three") << QByteArray("[offset:");
    // Piece 1 begins with the UTF-8 mark followed by "[".
    QTest::newRow("utf-8 with mark") << "" << none << "UTF-8-BOM" << 2 << 1
                                     << QByteArray("\xEF\xBB\xBF[") << QByteArray("three");
    // In UTF-16LE, piece 1 holds the mark and then "[" as two bytes, and ASCII "one" never appears
    // as plain bytes.
    QTest::newRow("utf-16le") << "" << none << "UTF-16LE" << 2 << 1 << QByteArray("\xFF\xFE[\0", 4)
                              << QByteArray("one");
}

// Each option changes the files a split from the window writes.
void MainWindowTest::optionsShowInTheSplit() {
    QFETCH(QString, times);
    QFETCH(QStringList, checks);
    QFETCH(QString, encoding);
    QFETCH(int, files);
    QFETCH(int, checked);
    QFETCH(QByteArray, holds);
    QFETCH(QByteArray, lacks);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString input = QDir(work.path()).filePath(QStringLiteral("song.lrc"));
    // Header tags, an offset, and three lines for the rows above to cut.
    QVERIFY(writeFile(input,
                      "[ti:Song]\r\n[offset:500]\r\n[00:01.00]one\r\n[01:00.00]two\r\n"
                      "[02:30.00]three\r\n"));
    // Captures the row's values by reference; setOptions calls the function at once, while they
    // are alive.
    setOptions([&](OptionsWindow& w) {
        if (!times.isEmpty()) {
            choose(w, "OptTimes");
            control<QLineEdit>(w, "TxtCutTimes")->setText(times);
        }
        for (const QString& check : checks)
            tick(w, qPrintable(check), true);
        auto* box = control<QComboBox>(w, "CboEncoding");
        box->setCurrentIndex(box->findText(encoding));
        // A missing encoding name would give index -1 and leave the default in place, so it fails
        // here.
        QVERIFY(box->currentIndex() >= 0);
    });
    // Text1 is set after the options, and its change fills the folder and prefix.
    box("Text1")->setText(native(input));
    box("TxtMin")->setText(QStringLiteral("2"));
    QTest::mouseClick(child<QPushButton>("CmdStart"), Qt::LeftButton);

    QVERIFY(m_platform->messages.isEmpty());
    QCOMPARE(m_platform->questions.size(), 1);
    QCOMPARE(m_platform->questions.first().text, QString::fromUtf8(messages::kJobCompleted));
    const QDir out(work.path());
    // Exactly `files` pieces, numbered from 1, and none after them.
    for (int n = 1; n <= files; ++n)
        QVERIFY2(out.exists(QStringLiteral("song%1.lrc").arg(n)), qPrintable(QString::number(n)));
    QVERIFY(!out.exists(QStringLiteral("song%1.lrc").arg(files + 1)));
    // The piece whose bytes the row checks.
    QFile piece(out.filePath(QStringLiteral("song%1.lrc").arg(checked)));
    QVERIFY(piece.open(QIODevice::ReadOnly));
    const QByteArray bytes = piece.readAll();
    QVERIFY2(bytes.contains(holds), bytes.constData());
    QVERIFY2(!bytes.contains(lacks), bytes.constData());
}

void MainWindowTest::unreadableTimesAreRefusedBeforeTheJob() {
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString input = QDir(work.path()).filePath(QStringLiteral("song.lrc"));
    QVERIFY(writeFile(input, "[00:01.00]one\r\n"));
    // 选项 takes no such list: this one was kept before its checks, and a new window
    // reads it at the next start.
    SplitOptions kept;
    kept.cutSource = CutSource::Times;
    kept.cutTimes = QStringLiteral("2:00,1:00");
    saveOptions(kept);
    // A window reads the options when it is built, so a new one is made.
    delete m_window;
    const std::filesystem::path scratch = QFile::encodeName(m_scratch->path()).toStdString();
    m_window = new MainWindow(*m_platform, [scratch] { return scratch; });
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    box("Text1")->setText(native(input));
    // The length boxes are idle and not checked: a length too short does not refuse.
    box("TxtMin")->setText(QStringLiteral("0"));
    QTest::mouseClick(child<QPushButton>("CmdStart"), Qt::LeftButton);

    QCOMPARE(m_platform->messages.size(), 1);
    QCOMPARE(m_platform->messages.first().kind, MessageKind::Warning);
    QCOMPARE(m_platform->messages.first().text, QStringLiteral("请输入正确的分割时间列表"));
    QCOMPARE(m_platform->messages.first().detail,
             describeCutTimeFault(readCutTimes("2:00,1:00").fault));
    QVERIFY(!m_platform->messages.first().detail.isEmpty());
    QVERIFY(m_window->isVisible());
    // Refused before the job: no piece is written and nothing is left in the scratch folder.
    QCOMPARE(QDir(work.path()).entryList(QDir::Files), QStringList{"song.lrc"});
    QVERIFY(QDir(m_scratch->path()).isEmpty());
}

void MainWindowTest::audioPiecesAreChosenInNaturalOrder() {
    // 确定 takes only pieces that are there.
    QTemporaryDir m;
    QVERIFY(m.isValid());
    const auto piece = [&m](const char* name) { return native(QDir(m.path()).filePath(name)); };
    // Created in an order different from the expected one.
    for (const char* name : {"song10.mp3", "song2.mp3", "song1.mp3"})
        QVERIFY(writeFile(piece(name), "ID3"));
    // The fake returns the three pieces as a multiple choice, in the order 10, 2, 1.
    m_platform->nextOpenFiles = {piece("song10.mp3"), piece("song2.mp3"), piece("song1.mp3")};
    setOptions([&piece](OptionsWindow& w) {
        choose(w, "OptPieces");
        control<QPushButton>(w, "CmdAudioPieces")->click();
        auto* list = control<QListWidget>(w, "LstAudioPieces");
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown << list->item(i)->text();
        // Natural order compares the numbers as values: 1, 2, 10, where text order would put 10
        // before 2.
        QCOMPARE(shown, (QStringList{piece("song1.mp3"), piece("song2.mp3"), piece("song10.mp3")}));
    });
    // The pieces source also disables the length boxes.
    for (const char* name : {"TxtHour", "TxtMin", "TxtSec"})
        QVERIFY(!box(name)->isEnabled());
}

// A stop asked for from the progress dialog: the finished pieces stay, the piece under
// way and the scratch files go, and the window stays for another try.
void MainWindowTest::cancelKeepsFinishedPiecesAndTheWindow() {
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString input = QDir(work.path()).filePath(QStringLiteral("long.lrc"));
    QByteArray lyrics;
    // 600 lines, one per minute from 00 up to 599, which a 2-minute length would cut into 300
    // pieces.
    for (int minute = 0; minute < 600; ++minute)
        lyrics +=
            QStringLiteral("[%1:00.00]line %1\r\n").arg(minute, 2, 10, QLatin1Char('0')).toLatin1();
    QVERIFY(writeFile(input, lyrics));

    // The job waits, on its own thread, until the test has pressed Cancel.
    delete m_window;
    // Starts at zero, so that the first acquire blocks; it is shared between the scratch function
    // and the poll.
    auto pressed = std::make_shared<QSemaphore>();
    const std::filesystem::path scratch = QFile::encodeName(m_scratch->path()).toStdString();
    // The scratch function is where the job blocks until the test releases it.
    m_window = new MainWindow(*m_platform, [scratch, pressed] {
        pressed->acquire();
        return scratch;
    });
    // No delay, so the progress dialog appears as soon as the job starts.
    m_window->setProgressDelay(std::chrono::milliseconds(0));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    box("Text1")->setText(native(input));
    box("TxtMin")->setText(QStringLiteral("2"));

    bool cancelled = false;
    // The click on CmdStart does not return until the job ends, so this timer fires in the event
    // loop that runs meanwhile.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = m_window->findChild<QProgressDialog*>(QStringLiteral("ProgressDialog"));
        // Waits for the dialog to be visible, and presses it only once.
        if (dialog == nullptr || !dialog->isVisible() || cancelled)
            return;
        // The window answers while the job runs.
        QVERIFY(m_window->isVisible());
        // Presses the dialog's push button, its cancel button.
        QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
        cancelled = true;
        // The job is released only after the stop has been asked for.
        pressed->release();
    });
    poll.start(5);
    // Returns only after the job has ended.
    QTest::mouseClick(child<QPushButton>("CmdStart"), Qt::LeftButton);
    poll.stop();
    QVERIFY(cancelled);

    QCOMPARE(m_platform->messages.size(), 1);
    QCOMPARE(m_platform->messages.first().kind, MessageKind::Warning);
    QCOMPARE(m_platform->messages.first().text, QString::fromUtf8(messages::kJobCancelled));
    // "long?*.lrc" needs at least one character after "long", so it matches the pieces but not
    // long.lrc itself.
    const QStringList written =
        QDir(work.path()).entryList({QStringLiteral("long?*.lrc")}, QDir::Files);
    // The count in the detail matches the pieces actually left in the folder.
    QCOMPARE(m_platform->messages.first().detail,
             QStringLiteral("已停止，完成了 %1 个分段").arg(written.size()));
    // Fewer than the 300 pieces of a full run, so the stop took effect.
    QVERIFY(written.size() < 300);
    QVERIFY(QDir(m_scratch->path()).isEmpty());
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_platform->quitRequests, 0);
    // The progress dialog is gone once the job has ended.
    QVERIFY(m_window->findChild<QProgressDialog*>() == nullptr);
}

void MainWindowTest::dropsOfRecordingsFillTheOptions_data() {
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QString>("input");  // Text1 afterwards
    QTest::addColumn<QString>("audio");  // the recording to cut, or empty
    QTest::addColumn<QStringList>("pieces");

    // A single recording, with its extension in capitals, becomes the audio to cut, and Text1
    // stays as it was.
    QTest::newRow("one recording")
        << QStringList{"/m/song.FLAC"} << "start" << native("/m/song.FLAC") << QStringList{};
    // The first lyrics file fills Text1 and the recording becomes the audio; the .txt and the
    // second .lrc are ignored.
    QTest::newRow("recording and lyrics")
        << QStringList{"/m/a.txt", "/m/song.mp3", "/m/song.lrc", "/m/other.lrc"}
        << native("/m/song.lrc") << native("/m/song.mp3") << QStringList{};
    // Several recordings become the pieces source, in natural order, and no audio to cut is set.
    QTest::newRow("pieces") << QStringList{"/m/p10.opus", "/m/p9.opus", "/m/p1.opus"} << "start"
                            << ""
                            << QStringList{native("/m/p1.opus"), native("/m/p9.opus"),
                                           native("/m/p10.opus")};
}

// Drops on Text1 and on the window itself.
void MainWindowTest::dropsOfRecordingsFillTheOptions() {
    QFETCH(QStringList, dropped);
    QFETCH(QString, input);
    QFETCH(QString, audio);
    QFETCH(QStringList, pieces);

    // The same drop twice: first on Text1, then on the window.
    for (const bool onWindow : {false, true}) {
        // Cleared, so that the second pass does not start from the options the first drop left; a
        // new window is built to read them.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velkarn"),
                  QStringLiteral("Tesmoro"))
            .clear();
        delete m_window;
        const std::filesystem::path scratch = QFile::encodeName(m_scratch->path()).toStdString();
        m_window = new MainWindow(*m_platform, [scratch] { return scratch; });
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QWidget* target = onWindow ? static_cast<QWidget*>(m_window) : box("Text1");
        box("Text1")->setText(QStringLiteral("start"));

        const auto data = fileDrop(dropped);
        const DropAnswer answer = dragAndDrop(target, data.get());
        QVERIFY(answer.dropAccepted);
        QCOMPARE(box("Text1")->text(), input);
        // Every row changes an option, so the summary shows.
        QCOMPARE(child<QPushButton>("CmdOptionsSummary")->isVisible(), true);
        for (const char* name : {"TxtHour", "TxtMin", "TxtSec"})
            QCOMPARE(box(name)->isEnabled(), pieces.isEmpty());

        OptionsWindow* options = openOptions();
        QVERIFY(options != nullptr);
        // The audio cut is ticked exactly when a recording was expected, and the recording's path
        // is checked then.
        QCOMPARE(control<QCheckBox>(*options, "ChkCutAudio")->isChecked(), !audio.isEmpty());
        if (!audio.isEmpty())
            QCOMPARE(control<QLineEdit>(*options, "TxtAudio")->text(), audio);
        QCOMPARE(control<QRadioButton>(*options, "OptPieces")->isChecked(), !pieces.isEmpty());
        auto* list = control<QListWidget>(*options, "LstAudioPieces");
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown << list->item(i)->text();
        // The pieces list holds the dropped pieces in natural order, or nothing.
        QCOMPARE(shown, pieces);
        options->close();
    }
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
