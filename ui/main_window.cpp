#include "ui/main_window.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <limits>
#include <utility>

#include "engine/cut_plan.h"
#include "engine/messages.h"
#include "engine/output_naming.h"
#include "engine/split_choices.h"
#include "engine/split_job.h"
#include "ui/about_window.h"
#include "ui/accessible_link.h"
#include "ui/clickable_label.h"
#include "ui/failure_detail.h"
#include "ui/file_drop_filter.h"
#include "ui/fonts.h"
#include "ui/layout.h"
#include "ui/options_window.h"
#include "ui/pictures.h"
#include "ui/platform.h"
#include "ui/site.h"
#include "ui/window_placement.h"

namespace tesmoro::ui {

namespace {

const QString kOpenFileTitle = QStringLiteral("打开");
const QString kLrcFilter = QStringLiteral("LRC歌词文件 (*.lrc)");
const QString kFolderPrompt = QStringLiteral("请选择文件保存目录...");

QFont songFont() {
    return windowFont(FontFace::Song, 10.5);
}

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// Where `utf16` code units of `text` end, counted in characters: a character outside
// the basic plane takes two units but is one character.
qsizetype characterCount(const QString& text, qsizetype utf16) {
    return QStringView(text).first(utf16).toUcs4().size();
}

// Code units covered by the first `characters` characters of `text`.
qsizetype codeUnits(const QString& text, qsizetype characters) {
    qsizetype unit = 0;
    for (qsizetype i = 0; i < characters && unit < text.size(); ++i) {
        const bool pair = text.at(unit).isHighSurrogate() && unit + 1 < text.size() &&
                          text.at(unit + 1).isLowSurrogate();
        unit += pair ? 2 : 1;
    }
    return unit;
}

// Replaces the text and leaves the caret at the same character position (or at the
// new end when the text got shorter); a plain setText() would move it to the end.
void setTextKeepingCaret(QLineEdit* box, const QString& text) {
    const qsizetype caret = characterCount(box->text(), box->cursorPosition());
    box->setText(text);
    box->setCursorPosition(static_cast<int>(codeUnits(text, caret)));
}

// Assistive tools see the window as a frame, as they see any program's main window;
// a plain widget would show as a filler.
QAccessibleInterface* mainWindowAccessible(const QString&, QObject* object) {
    if (auto* window = qobject_cast<MainWindow*>(object))
        return new QAccessibleWidget(window, QAccessible::Window);
    return nullptr;
}

}  // namespace

MainWindow::MainWindow(Platform& platform, std::function<std::filesystem::path()> scratchDirectory,
                       QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_platform(platform),
      m_jobRunner(platform, *this, std::move(scratchDirectory)) {
    setObjectName(QStringLiteral("FrmTesmoro"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Tesmoro %1").arg(QLatin1String(kShownVersion)));
    setWindowIcon(programIcon());
    setFont(defaultWindowFont());
    setFixedSize(toPixels(main_layout::kClientWidth), toPixels(main_layout::kClientHeight));

    installAccessibleLinks();
    static const bool framed = [] {
        QAccessible::installFactory(mainWindowAccessible);
        return true;
    }();
    (void)framed;
    m_options = loadOptions();
    buildControls();
    followOptions();
    m_text1->setFocus();
    centreOnScreen(this);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls() {
    // Labels are transparent, so the picture shows through around their text.
    const auto placeLabel = [](QLabel* label, const char* name, const Twips& place,
                               const QFont& font, Qt::Alignment alignment, const QColor& colour) {
        label->setObjectName(QLatin1String(name));
        label->setTextFormat(Qt::PlainText);
        label->setGeometry(toPixels(place));
        label->setFont(font);
        label->setAlignment(alignment | Qt::AlignTop);
        setTextColour(label, colour);
    };
    const auto addLabel = [this, placeLabel](const char* name, const QString& text,
                                             const Twips& place, const QFont& font,
                                             Qt::Alignment alignment, const QColor& colour) {
        auto* label = new QLabel(text, this);
        placeLabel(label, name, place, font, alignment, colour);
        return label;
    };
    // The links are white on the field at the bottom, right-aligned, and keep the
    // ordinary pointer and no underline. A text longer than its box (a build may set a
    // longer address) grows the label to the left, as far as the labels' left margin.
    const auto addLink = [this, placeLabel](const char* name, const QString& text,
                                            const Twips& place, const QUrl& target) {
        auto* label = new ClickableLabel(text, this, target);
        placeLabel(label, name, place, font(), Qt::AlignRight, Qt::white);
        label->fitTextGrowingLeft(toPixels(main_layout::kLinkLeftLimit));
        return label;
    };
    const auto addBox = [this](const char* name, const QString& text, const Twips& place) {
        auto* box = new QLineEdit(text, this);
        box->setObjectName(QLatin1String(name));
        box->setGeometry(toPixels(place));
        box->setMaxLength(std::numeric_limits<int>::max());
        return box;
    };
    // A label is tied to its box (assistive tools show which labels which), and the
    // box carries the label's text as its accessible name.
    const auto tie = [](QLabel* label, QLineEdit* box, const QString& accessibleName) {
        label->setBuddy(box);
        box->setAccessibleName(accessibleName);
    };
    const auto addButton = [this](const char* name, const QString& text, const Twips& place) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(toPixels(place));
        // Outside a dialog Qt's buttons ignore Enter; this makes Enter press the
        // focused button and no other.
        button->setAutoDefault(true);
        return button;
    };
    using namespace main_layout;
    addLabel("LblTitle", QStringLiteral("Tesmoro"), kLblTitle,
             windowFont(FontFace::Xihei, 15.75, true), Qt::AlignHCenter, Qt::black);
    QLabel* label = addLabel("Label1", QStringLiteral("LRC文件输入"), kLabel1, songFont(),
                             Qt::AlignLeft, Qt::black);
    m_text1 = addBox("Text1", {}, kText1);
    tie(label, m_text1, label->text());
    m_cmdFile1 = addButton("CmdFile1", QStringLiteral("浏览..."), kCmdFile1);
    label = addLabel("Label2", QStringLiteral("输出文件路径"), kLabel2, songFont(), Qt::AlignLeft,
                     Qt::black);
    m_txtSavePath = addBox("TxtSavePath", {}, kTxtSavePath);
    tie(label, m_txtSavePath, label->text());
    m_cmdSavePath = addButton("CmdSavePath", QStringLiteral("浏览..."), kCmdSavePath);
    m_cmdFile1->setAccessibleName(QStringLiteral("浏览 LRC 文件"));
    m_cmdSavePath->setAccessibleName(QStringLiteral("浏览输出文件夹"));
    m_cmdFile1->setAccessibleDescription(QStringLiteral("选择LRC歌词文件"));
    m_cmdSavePath->setAccessibleDescription(QStringLiteral("选择输出文件夹"));
    label = addLabel("Label3", QStringLiteral("文件名前缀"), kLabel3, songFont(), Qt::AlignLeft,
                     Qt::black);
    m_txtNamePrefix = addBox("TxtNamePrefix", {}, kTxtNamePrefix);
    tie(label, m_txtNamePrefix, label->text());
    QLabel* length = addLabel("LblOpt", QStringLiteral("目标分割时长 （即每段文件的长度）"),
                              kLblOpt, songFont(), Qt::AlignLeft, Qt::black);
    // The three parts of the length are named by the length's label and their unit,
    // "目标分割时长：小时", without the label's remark in brackets. The length's label
    // is tied to its first part.
    const QString lengthName = length->text().section(QLatin1Char(' '), 0, 0);
    const auto addLengthPart = [&](const char* name, const QString& text, const Twips& place,
                                   const char* unitName, const QString& unit,
                                   const Twips& unitPlace) {
        QLineEdit* box = addBox(name, text, place);
        QLabel* unitLabel =
            addLabel(unitName, unit, unitPlace, songFont(), Qt::AlignLeft, Qt::black);
        tie(unitLabel, box, lengthName + QStringLiteral("：") + unit);
        return box;
    };
    m_txtHour = addLengthPart("TxtHour", QStringLiteral("0"), kTxtHour, "LblHour",
                              QStringLiteral("小时"), kLblHour);
    length->setBuddy(m_txtHour);
    m_txtMin = addLengthPart("TxtMin", QStringLiteral("30"), kTxtMin, "Label4",
                             QStringLiteral("分"), kLabel4);
    m_txtSec = addLengthPart("TxtSec", QStringLiteral("0"), kTxtSec, "Label5", QStringLiteral("秒"),
                             kLabel5);
    for (QLineEdit* interval : {m_txtHour, m_txtMin, m_txtSec}) {
        interval->setFont(windowFont(FontFace::Song, 10.5, true));
        interval->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    m_cmdStart = addButton("CmdStart", QStringLiteral("开始分割"), kCmdStart);
    m_command1 = addButton("Command1", QStringLiteral("关于"), kCommand1);
    m_cmdExit = addButton("CmdExit", QStringLiteral("退出"), kCmdExit);
    for (QPushButton* button : {m_cmdStart, m_command1, m_cmdExit})
        button->setFont(songFont());

    m_lblEmail = addLink("LblEmail", QStringLiteral("技术支持 E-mail: ") + supportMailAddress(),
                         kLblEmail, supportMailUrl());
    m_lblCopyright = addLink("LblCopyright", QStringLiteral("Copyright (C) Velkarn"), kLblCopyright,
                             homePageUrl());
    m_lblAD = addLink("LblAD", QStringLiteral("更多歌词、字幕工具 尽在Velkarn下载中心"), kLblAD,
                      downloadPageUrl());

    m_cmdOptions = addButton("CmdOptions", QStringLiteral("选项..."), kCmdOptions);
    m_cmdOptions->setFont(songFont());
    m_cmdOptions->setAccessibleDescription(QStringLiteral("分割位置、音频和播放器选项"));
    m_cmdOptionsSummary = addButton("CmdOptionsSummary", {}, kCmdOptionsSummary);
    m_cmdOptionsSummary->hide();

    // Tab follows the order the window was designed with, not the visual one: start
    // and exit come right after the output folder. The options come after all of it.
    QWidget* const chain[] = {
        m_text1,    m_cmdFile1,   m_txtSavePath,      m_cmdStart,    m_cmdExit,
        m_txtHour,  m_txtMin,     m_txtSec,           m_cmdSavePath, m_txtNamePrefix,
        m_command1, m_cmdOptions, m_cmdOptionsSummary};
    for (std::size_t i = 1; i < std::size(chain); ++i) {
        setTabOrder(chain[i - 1], chain[i]);
    }

    connect(m_cmdFile1, &QPushButton::clicked, this, &MainWindow::chooseInputFile);
    connect(m_text1, &QLineEdit::textChanged, this, &MainWindow::followInputPath);
    connect(new FileDropFilter(m_text1), &FileDropFilter::filesDropped, this,
            &MainWindow::takeDroppedFiles);
    connect(new FileDropFilter(this), &FileDropFilter::filesDropped, this,
            &MainWindow::takeDroppedFiles);
    connect(new FileDropFilter(m_txtSavePath), &FileDropFilter::filesDropped, this,
            &MainWindow::takeDroppedFolder);
    // The other boxes hold no path: files dropped there are taken as on the window.
    for (QLineEdit* box : {m_txtNamePrefix, m_txtHour, m_txtMin, m_txtSec}) {
        connect(new FileDropFilter(box), &FileDropFilter::filesDropped, this,
                &MainWindow::takeDroppedFiles);
    }
    connect(m_cmdOptions, &QPushButton::clicked, this, &MainWindow::showOptions);
    connect(m_cmdOptionsSummary, &QPushButton::clicked, this, &MainWindow::showOptions);
    connect(m_cmdSavePath, &QPushButton::clicked, this, &MainWindow::chooseOutputFolder);
    connect(m_cmdStart, &QPushButton::clicked, this, &MainWindow::startSplit);
    connect(m_cmdExit, &QPushButton::clicked, this, &QWidget::close);
    connect(m_command1, &QPushButton::clicked, this, &MainWindow::showAbout);
    for (ClickableLabel* link : {m_lblCopyright, m_lblEmail, m_lblAD}) {
        connect(link, &ClickableLabel::clicked, this,
                [this, link] { m_platform.openUrl(link->linkTarget()); });
    }
}

// The picture is taken for the scale of the screen the window is on, at the first
// painting and again when the window moves to a screen of another scale.
void MainWindow::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    if (m_background.isNull() || m_background.devicePixelRatio() != ratio)
        m_background = backgroundPicture(ratio);
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_background);
}

void MainWindow::chooseInputFile() {
    const QString typed = QDir::fromNativeSeparators(m_text1->text());
    const QString folder = typed.isEmpty() ? QString() : QFileInfo(typed).absolutePath();
    const QString file =
        m_platform.chooseOpenFile(this, kOpenFileTitle, kLrcFilter, existingFolderOrHome(folder));
    if (file.isEmpty())
        return;
    setWholeInputPath(file);
}

// A drop fills the input with its first LRC file and gives its recordings to the
// options; what the window cannot use is named in a message, and the rest still taken.
void MainWindow::takeDroppedFiles(const QStringList& paths) {
    const SortedDrop drop = sortDrop(paths);
    if (!drop.audio.isEmpty())
        takeDroppedAudio(drop.audio);
    if (!drop.lyrics.isEmpty())
        setWholeInputPath(drop.lyrics);
    if (drop.refused.isEmpty())
        return;
    QStringList names;
    QStringList lines;
    for (qsizetype i = 0; i < drop.refused.size(); ++i) {
        const QString& path = drop.refused.at(i);
        QString name = QFileInfo(QDir::fromNativeSeparators(path)).fileName();
        if (name.isEmpty())
            name = path;
        names << QStringLiteral("“%1”").arg(name);
        lines << QStringLiteral("“%1”：%2").arg(path, drop.reasons.at(i));
    }
    const QString text = QStringLiteral("不能使用拖入的%1").arg(names.join(QStringLiteral("、")));
    const QString detail = lines.join(QLatin1Char('\n'));
    // The message waits until the drop is over: a modal loop inside it would keep the
    // file manager waiting for the drop's answer.
    QMetaObject::invokeMethod(
        this,
        [this, text, detail] { m_platform.showMessage(this, MessageKind::Warning, text, detail); },
        Qt::QueuedConnection);
}

// Dropped recordings set one cut source and never add a second behind the user's back.
// Several are the pieces to cut at, which replace the source before and the recording
// to cut (pieces have their own sound). One is the recording cut with the lyrics, by
// the source in use; when that source is the pieces, the user says which is meant.
void MainWindow::takeDroppedAudio(const QStringList& audio) {
    SplitOptions options = m_options;
    if (audio.size() > 1) {
        options.cutSource = CutSource::AudioParts;
        options.audioParts = naturallySorted(audio);
        options.cutAudio = false;
    } else if (options.cutSource == CutSource::AudioParts) {
        // Asked once the drop is over, as the drop's messages are.
        QMetaObject::invokeMethod(
            this, [this, file = audio.first()] { askAboutDroppedAudio(file); },
            Qt::QueuedConnection);
        return;
    } else {
        options.cutAudio = true;
        options.audioInput = audio.first();
    }
    takeOptions(options);
}

// The one recording dropped while the pieces are the cut source: cut it with the
// lyrics by length, in place of the pieces, or add it as the last piece.
void MainWindow::askAboutDroppedAudio(const QString& file) {
    const QString name = QFileInfo(QDir::fromNativeSeparators(file)).fileName();
    const Choices choices{
        {QStringLiteral("同时分割音频"), QStringLiteral("加入音频分段"), QStringLiteral("取消")},
        0,
        2};
    const int chosen = m_platform.ask(
        this, MessageKind::Information, QStringLiteral("要怎样使用拖入的“%1”？").arg(name),
        QStringLiteral("同时分割音频：按时长分割歌词，并同样分割这个音频文件。\n"
                       "加入音频分段：把它加在音频分段的最后。"),
        choices);
    SplitOptions options = m_options;
    if (chosen == 0) {
        options.cutSource = CutSource::Length;
        options.cutAudio = true;
        options.audioInput = file;
    } else if (chosen == 1) {
        options.audioParts << file;
    } else {
        return;
    }
    takeOptions(options);
}

// The output box takes a dropped folder, or the folder of a dropped file, with its
// final separator; never the address a file manager drags.
void MainWindow::takeDroppedFolder(const QStringList& paths) {
    const QFileInfo dropped(QDir::fromNativeSeparators(paths.first()));
    QString folder = QDir::toNativeSeparators(dropped.isDir() ? dropped.absoluteFilePath()
                                                              : dropped.absolutePath());
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    m_txtSavePath->setText(folder);
    m_txtSavePath->end(false);
}

// A path that replaces the whole text (chosen in the dialog or dropped) puts the caret
// at its end, where the file name shows.
void MainWindow::setWholeInputPath(const QString& path) {
    m_text1->setText(path);
    m_text1->end(false);
}

// Every change of the input path, however it came: a path that ends in a dot and three
// characters names the output folder and prefix ("/music/song.lrc" gives "/music/" and
// "song"), replacing whatever the two boxes held. The caret stays where the edit left
// it, so that a correction in the middle of the path goes on where it started.
void MainWindow::followInputPath() {
    const auto names =
        deriveOutputNames(m_text1->text().toStdString(), QDir::separator().toLatin1());
    if (!names)
        return;
    setTextKeepingCaret(m_txtSavePath, QString::fromStdString(names->folder));
    m_txtNamePrefix->setText(QString::fromStdString(names->prefix));
    m_txtNamePrefix->end(false);
}

// The job puts each file name straight after the output text, so "/home/me/out" would
// write "/home/me/outsong1.lrc". When the text names an existing folder it gets the
// separator it lacks, as the command line's -o does; any other text is left as typed.
void MainWindow::completeOutputFolder() {
    const QString folder = m_txtSavePath->text();
    if (folder.isEmpty() || folder.endsWith(QDir::separator()) ||
        folder.endsWith(QLatin1Char('/')) || !QFileInfo(folder).isDir())
        return;
    setTextKeepingCaret(m_txtSavePath, folder + QDir::separator());
}

// The chosen folder always ends in a separator, because the job puts the file name
// straight after it; a root such as "/" already does.
void MainWindow::chooseOutputFolder() {
    QString folder = m_platform.chooseFolder(
        this, kFolderPrompt,
        existingFolderOrHome(QDir::fromNativeSeparators(m_txtSavePath->text())));
    if (folder.isEmpty())
        return;
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    setTextKeepingCaret(m_txtSavePath, folder);
}

void MainWindow::startSplit() {
    if (m_jobRunner.running())
        return;
    // A file the options name that has gone since is refused before any work, named.
    if (const QList<UnreadableFile> gone = unreadableFiles(m_options); !gone.isEmpty()) {
        m_platform.showMessage(this, MessageKind::Warning,
                               QString::fromUtf8(messages::kOptionFileGone),
                               describeFailure(gone.first().facts));
        return;
    }
    completeOutputFolder();
    const RequestOrRefusal built = buildSplitRequest(splitChoices(
        m_options,
        SplitSettings{m_text1->text().toStdString(), m_txtSavePath->text().toStdString(),
                      m_txtNamePrefix->text().toStdString(), m_txtHour->text().toStdString(),
                      m_txtMin->text().toStdString(), m_txtSec->text().toStdString()}));
    // Choices that make no request are refused before the job runs; what is wrong
    // with a list that does not read says more than the reason.
    if (built.refusal) {
        const Refusal& refusal = *built.refusal;
        m_platform.showMessage(this, MessageKind::Warning, QString::fromUtf8(refusal.message),
                               refusal.cutTimes.kind == CutTimeFault::Kind::None
                                   ? describeRefusal(refusal.reason)
                                   : describeCutTimeFault(refusal.cutTimes));
        return;
    }
    const JobRunner::Result result = m_jobRunner.run(built.request);
    // A close that stopped the job closes the window now, with nothing more to read.
    if (std::exchange(m_closeAfterJob, false)) {
        close();
        return;
    }
    const JobReport& report = result.report;
    const bool completed = report.outcome == JobOutcome::Completed;
    for (std::size_t i = 0; i < result.messages.size(); ++i) {
        const WindowJobHost::Message& message = result.messages[i];
        if (completed && i + 1 == result.messages.size())
            showCompletion(message, result.folder);
        else
            m_platform.showMessage(this, message.kind, message.text, message.detail);
    }
    // A completed split ends the program; after a refusal, a failure or a stop every box
    // stays as it was, so the user can correct it and split again.
    if (completed) {
        close();
        m_platform.quit();
    }
}

// The completion offers the folder the pieces are in; 确定 stays the default, so that
// Enter and Esc only close the message.
void MainWindow::showCompletion(const WindowJobHost::Message& message, const QString& folder) {
    const Choices choices{{QStringLiteral("确定"), QStringLiteral("打开文件夹")}, 0, 0};
    if (m_platform.ask(this, message.kind, message.text, message.detail, choices) == 1)
        m_platform.openUrl(QUrl::fromLocalFile(QDir::fromNativeSeparators(folder)));
}

// Closing while a job runs asks whether to stop it. 停止 stops it as Cancel does, and
// the window closes once it has; 继续 lets it run on as if nothing was asked.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_jobRunner.running()) {
        event->ignore();
        if (m_closeAfterJob)
            return;
        const Choices choices{{QStringLiteral("停止"), QStringLiteral("继续")}, 1, 1};
        const int chosen =
            m_platform.ask(this, MessageKind::Warning, QStringLiteral("正在分割，要停止吗？"),
                           QStringLiteral("停止后窗口随即关闭。"), choices);
        if (chosen == 0 && m_jobRunner.running()) {
            m_closeAfterJob = true;
            m_jobRunner.requestStop();
        }
        return;
    }
    QWidget::closeEvent(event);
}

void MainWindow::showOptions() {
    if (m_optionsWindow) {
        m_optionsWindow->raise();
        m_optionsWindow->activateWindow();
        return;
    }
    auto* window = new OptionsWindow(m_platform, m_options, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::WindowModal);
    connect(window, &QDialog::accepted, this, [this, window] { takeOptions(window->options()); });
    m_optionsWindow = window;
    window->show();
}

// New choices are kept for the next start. A source other than the length makes the
// three length boxes idle; any choice off the default shows its summary.
void MainWindow::takeOptions(const SplitOptions& options) {
    m_options = options;
    saveOptions(options);
    followOptions();
}

void MainWindow::followOptions() {
    const SplitOptions& options = m_options;
    const bool byLength = options.cutSource == CutSource::Length;
    for (QLineEdit* box : {m_txtHour, m_txtMin, m_txtSec})
        box->setEnabled(byLength);
    if (options.isDefault()) {
        // Hidden, it is still in the accessible tree; it is named there as well.
        m_cmdOptionsSummary->setAccessibleName(QStringLiteral("选项：默认"));
        m_cmdOptionsSummary->hide();
        return;
    }
    const QString summary = optionsSummary(options);
    QStyleOptionButton style;
    style.initFrom(m_cmdOptionsSummary);
    const int room =
        m_cmdOptionsSummary->style()
            ->subElementRect(QStyle::SE_PushButtonContents, &style, m_cmdOptionsSummary)
            .width();
    m_cmdOptionsSummary->setText(
        m_cmdOptionsSummary->fontMetrics().elidedText(summary, Qt::ElideRight, room));
    m_cmdOptionsSummary->setToolTip(summary);
    m_cmdOptionsSummary->setAccessibleName(QStringLiteral("选项：") + summary);
    m_cmdOptionsSummary->setAccessibleDescription(QStringLiteral("打开选项窗口"));
    m_cmdOptionsSummary->show();
}

// One About window at a time, owned by no window, so that it can outlive this one.
void MainWindow::showAbout() {
    if (m_about.isNull()) {
        m_about = new AboutWindow(m_platform);
        m_about->show();
    } else {
        m_about->raise();
    }
    m_about->activateWindow();
}

}  // namespace tesmoro::ui
