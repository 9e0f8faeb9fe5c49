// What assistive tools are told about the windows, and where 选项 puts the focus:
// every button named, no mnemonic in a name, browse buttons told apart, the focus on
// the source in use, and the About separator in the theme's colours.
#include <QAbstractButton>
#include <QAccessible>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "tests/support/fake_platform.h"
#include "ui/about_window.h"
#include "ui/main_window.h"
#include "ui/options_window.h"

using namespace tesmoro;
using namespace tesmoro::ui;

namespace {

struct Seen {
    QAccessible::Role role;
    QString name;
    QString objectName;
    bool invisible;
};

// Every object of the accessible tree under `widget`, visible or not.
void collect(QAccessibleInterface* node, QList<Seen>& out) {
    if (node == nullptr || !node->isValid())
        return;
    const QObject* object = node->object();
    out.append({node->role(), node->text(QAccessible::Name),
                object != nullptr ? object->objectName() : QString(),
                node->state().invisible != 0});
    for (int i = 0; i < node->childCount(); ++i)
        collect(node->child(i), out);
}

QList<Seen> accessibleTree(QWidget* widget) {
    QList<Seen> seen;
    collect(QAccessible::queryAccessibleInterface(widget), seen);
    return seen;
}

// A name that carries its mnemonic: "(&L)", "(L)" at the end, or a bare "&".
bool carriesMnemonic(const QString& name) {
    static const QRegularExpression key(QStringLiteral("\\(&?[A-Za-z]\\)$"));
    return key.match(name).hasMatch() || name.contains(QLatin1Char('&'));
}

}  // namespace

class WindowNamesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyButtonIsNamedWithoutItsKey_data();
    void everyButtonIsNamedWithoutItsKey();
    void browseButtonsAreToldApart();
    void optionsOpenOnTheSourceInUse_data();
    void optionsOpenOnTheSourceInUse();
    void separatorFollowsTheTheme_data();
    void separatorFollowsTheTheme();

private:
    OptionsWindow* openOptions();

    std::unique_ptr<FakePlatform> m_platform;
    std::unique_ptr<QTemporaryDir> m_settings;
    QPointer<MainWindow> m_window;
};

void WindowNamesTest::initTestCase() {
    m_settings = std::make_unique<QTemporaryDir>();
    QVERIFY(m_settings->isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings->path());
}

void WindowNamesTest::init() {
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velkarn"),
              QStringLiteral("Tesmoro"))
        .clear();
    m_platform = std::make_unique<FakePlatform>();
    m_window = new MainWindow(*m_platform, [] { return std::filesystem::path("/nonexistent"); });
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void WindowNamesTest::cleanup() {
    delete m_window;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<AboutWindow*>(widget) != nullptr)
            delete widget;
    }
    m_platform.reset();
}

OptionsWindow* WindowNamesTest::openOptions() {
    m_window->showOptions();
    auto* options = m_window->findChild<OptionsWindow*>();
    if (options != nullptr)
        (void)QTest::qWaitForWindowExposed(options);
    return options;
}

void WindowNamesTest::everyButtonIsNamedWithoutItsKey_data() {
    QTest::addColumn<QString>("window");
    QTest::newRow("main window") << "main";
    QTest::newRow("options") << "options";
    QTest::newRow("about") << "about";
}

// A button that assistive tools reach, shown or hidden, has a name, and no name reads
// its keyboard key as if it were a word.
void WindowNamesTest::everyButtonIsNamedWithoutItsKey() {
    QFETCH(QString, window);

    QWidget* target = m_window;
    std::unique_ptr<AboutWindow> about;
    if (window == QLatin1String("options")) {
        target = openOptions();
    } else if (window == QLatin1String("about")) {
        about = std::make_unique<AboutWindow>(*m_platform);
        about->show();
        QVERIFY(QTest::qWaitForWindowExposed(about.get()));
        target = about.get();
    }
    QVERIFY(target != nullptr);
    const QList<Seen> seen = accessibleTree(target);
    QVERIFY(seen.size() > 1);
    for (const Seen& object : seen) {
        const QByteArray where = (object.objectName + QLatin1Char(' ') + object.name).toUtf8();
        QVERIFY2(!carriesMnemonic(object.name), where.constData());
        if (object.role == QAccessible::Button || object.role == QAccessible::RadioButton ||
            object.role == QAccessible::CheckBox)
            QVERIFY2(!object.name.trimmed().isEmpty(), where.constData());
    }
}

// The six 浏览... buttons each say what they browse for.
void WindowNamesTest::browseButtonsAreToldApart() {
    OptionsWindow* options = openOptions();
    QVERIFY(options != nullptr);
    QStringList names;
    // The options window is the main window's child; each is searched for its own.
    for (QWidget* window : {static_cast<QWidget*>(m_window), static_cast<QWidget*>(options)}) {
        const Qt::FindChildOptions depth =
            window == m_window ? Qt::FindDirectChildrenOnly : Qt::FindChildrenRecursively;
        for (QPushButton* button : window->findChildren<QPushButton*>(QString(), depth)) {
            if (button->text() == QStringLiteral("浏览..."))
                names << QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
        }
    }
    names.sort();
    QCOMPARE(names, (QStringList{"浏览 CUE 文件", "浏览 LRC 文件", "浏览章节文件", "浏览输出文件夹",
                                 "浏览音频分段", "浏览音频文件"}));
}

void WindowNamesTest::optionsOpenOnTheSourceInUse_data() {
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("radio");
    QTest::newRow("length") << int(CutSource::Length) << "OptLength";
    QTest::newRow("times") << int(CutSource::Times) << "OptTimes";
    QTest::newRow("cue") << int(CutSource::CueSheet) << "OptCue";
    QTest::newRow("pieces") << int(CutSource::AudioParts) << "OptPieces";
    QTest::newRow("chapters") << int(CutSource::Chapters) << "OptChapters";
}

// The window's own focus (the control that takes the keys once it is active) is the
// checked source's button.
void WindowNamesTest::optionsOpenOnTheSourceInUse() {
    QFETCH(int, source);
    QFETCH(QString, radio);

    SplitOptions options;
    options.cutSource = CutSource(source);
    OptionsWindow window(*m_platform, options, nullptr);
    auto* checked = window.findChild<QRadioButton*>(radio);
    QVERIFY(checked != nullptr);
    QVERIFY(checked->isChecked());
    QCOMPARE(window.focusWidget(), static_cast<QWidget*>(checked));
}

void WindowNamesTest::separatorFollowsTheTheme_data() {
    QTest::addColumn<QColor>("window");
    QTest::newRow("light") << QColor(0xef, 0xef, 0xef);
    QTest::newRow("dark") << QColor(0x30, 0x30, 0x30);
}

// The light line is the theme's light colour, never a fixed white that glares on a
// dark window; the shadow line is darker than it.
void WindowNamesTest::separatorFollowsTheTheme() {
    QFETCH(QColor, window);

    const QPalette palette(window);
    const auto [shadow, light] = AboutWindow::separatorColours(palette);
    QCOMPARE(light, palette.color(QPalette::Light));
    QCOMPARE(shadow, palette.color(QPalette::Dark));
    QVERIFY(shadow.lightness() < light.lightness());
    if (window.lightness() < 128)
        QVERIFY(light != QColor(Qt::white));
}

QTEST_MAIN(WindowNamesTest)
#include "window_names_test.moc"
