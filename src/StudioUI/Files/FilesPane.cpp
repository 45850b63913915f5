/*
 * Lays out a header, a stacked body that shows either the tree or an empty-state page, and a
 * floating message label. Folder and tree state stay in the hub: clicks go to it or to
 * FilesCommands, and its change signals come back to refresh the header, the tree and the message.
 * Header text and message are sized by hand from the pane's width, so both are recomputed on
 * resize. The hub is held through a QPointer, and the methods that read it return early once it is
 * gone.
 */
#include "StudioUI/Files/FilesPane.h"

#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/FileTabs.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "StudioUI/Files/FileTreeView.h"
#include "StudioUI/Files/FilesCommands.h"
#include "StudioUI/Files/FilesContextMenu.h"
#include "StudioUI/Hubs/FilesHub.h"
#include "StudioUI/Panes/PaneHeader.h"
#include "StudioUI/Panes/PaneIconButton.h"
#include "StudioUI/Panes/PaneOptionsMenu.h"
#include "StudioUI/Shell/DesktopServices.h"

#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

FilesPane::FilesPane(FilesHub& files, QWidget* parent)
    : QWidget(parent)
    , m_files(&files) {
    setAccessibleName(u"Files"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new PaneHeader(this);
    m_folder = new QToolButton(header);
    m_folder->setAutoRaise(true);
    m_folder->setFocusPolicy(Qt::NoFocus);
    m_folder->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_folder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_folder->setMinimumWidth(24); // the name gives way when the pane is narrow
    QFont bold = m_folder->font();
    bold.setBold(true);
    m_folder->setFont(bold);
    // The callbacks capture this guarded pointer instead of the reference, so a click after the
    // hub's destruction does nothing.
    QPointer<FilesHub> guard(&files);
    connect(m_folder, &QToolButton::clicked, this, [guard] {
        if (guard) guard->chooseFolder();
    });
    header->addLeading(m_folder);

    FileTreeModel& tree = files.tree();
    m_buttons = {
        new PaneIconButton(
            u"scope"_s, u"Select Opened File: show the current tab's file in the tree"_s,
            [guard] {
                if (!guard) return;
                // With no tab selected, locate still runs and receives nullopt.
                EditorTabModel* tab = guard->fileTabs().selectedTab();
                guard->tree().locate(tab ? tab->fileURL() : std::nullopt);
            },
            header),
        new PaneIconButton(
            u"doc.badge.plus"_s, u"New File (Ctrl+N)"_s,
            [guard] {
                if (guard) FilesCommands::beginNew(*guard, false);
            },
            header),
        new PaneIconButton(
            u"folder.badge.plus"_s, u"New Folder (Ctrl+Shift+N)"_s,
            [guard] {
                if (guard) FilesCommands::beginNew(*guard, true);
            },
            header),
        new PaneIconButton(
            u"arrow.clockwise"_s, u"Refresh"_s,
            [guard] {
                if (guard) guard->tree().refresh(std::nullopt);
            },
            header),
        new PaneIconButton(
            u"arrow.down.and.line.horizontal.and.arrow.up"_s, u"Collapse All"_s,
            [guard] {
                if (guard) guard->tree().collapseAll();
            },
            header),
    };
    for (QToolButton* b : std::as_const(m_buttons))
        header->addTrailing(b);
    m_options = new PaneOptionsMenu([this](QMenu* menu) { fillOptions(menu); }, header);
    m_options->setToolTip(u"More"_s);
    m_options->setAccessibleName(u"More"_s);
    header->addTrailing(m_options);
    layout->addWidget(header);

    m_body = new QStackedWidget(this);
    m_empty = new QWidget(m_body);
    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->setContentsMargins(16, 16, 16, 16);
    emptyLayout->setSpacing(10);
    emptyLayout->addStretch(1);
    auto* caption = new QLabel(u"Open a folder of scripts to browse it here."_s, m_empty);
    caption->setTextFormat(Qt::PlainText);
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignCenter);
    QPalette secondary = caption->palette();
    secondary.setColor(QPalette::WindowText, ExplorerColors::secondary(palette()));
    caption->setPalette(secondary);
    emptyLayout->addWidget(caption);
    m_openFolder = new QPushButton(u"Open Folder\u2026"_s, m_empty);
    connect(m_openFolder, &QPushButton::clicked, this, [guard] {
        if (guard) guard->chooseFolder();
    });
    emptyLayout->addWidget(m_openFolder, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);
    m_body->addWidget(m_empty);
    m_tree = new FileTreeView(files, m_body);
    m_body->addWidget(m_tree);
    layout->addWidget(m_body, 1);
    // The menu lives on the stack, and exec blocks until it closes. fillContextMenu adds nothing
    // when no folder is open, and the isEmpty test then keeps an empty popup from appearing.
    connect(m_tree, &FileTreeView::contextMenuRequested, this,
            [this](const QSet<QString>& ids, const QPoint& at) {
                QMenu menu(this);
                fillContextMenu(&menu, ids);
                if (!menu.isEmpty()) menu.exec(at);
            });

    // Kept out of the layout, because updateToast positions it over the body. It ignores the mouse
    // so that the rows beneath it still get clicks and scrolling.
    m_toast = new QLabel(this);
    m_toast->setTextFormat(Qt::PlainText);
    m_toast->setWordWrap(true);
    m_toast->setAlignment(Qt::AlignCenter);
    m_toast->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_toast->hide();

    connect(&files.fileTabs(), &FileTabs::folderRootChanged, this, &FilesPane::folderChanged);
    connect(&tree, &FileTreeModel::toastChanged, this, &FilesPane::updateToast);
    // Has to come after all the widgets are made, since it reads the options button and the header
    // buttons and switches the body's page.
    updateHeader();
}

// Runs each time the pane is shown, not only the first time. The explicit folderChanged brings
// header and tree up to date even when restoring leaves the folder as it was.
void FilesPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_files) return;
    // The folder remembered from the last run, when none is open and it still exists.
    m_files->fileTabs().restoreFolder();
    folderChanged();
}

void FilesPane::folderChanged() {
    if (!m_files) return;
    updateHeader();
    m_files->tree().rootChanged();
}

// Called for folder changes and for each resize, because the visible part of the name depends on
// the pane's width.
void FilesPane::updateHeader() {
    if (!m_files) return;
    const std::optional<QString>& root = m_files->fileTabs().folderRoot();
    const QString name = root ? QFileInfo(FileTreeModel::pathKey(*root)).fileName() : u"No folder"_s;
    // The room the header leaves beside its buttons, so a long name is cut in the middle.
    int trailing = m_options->sizeHint().width() + 2;
    // The buttons are hidden while no folder is open, so their width counts only when there is
    // one.
    for (QToolButton* b : std::as_const(m_buttons))
        if (root) trailing += b->sizeHint().width() + 2;
    // What the tool button adds around its text, measured with the text it has now. This must be
    // read before setText below replaces that text.
    const int padding =
        m_folder->sizeHint().width() - m_folder->fontMetrics().horizontalAdvance(m_folder->text());
    // Example: a pane 300 wide with an options button and five header buttons of 22 each gives
    // trailing = 6 * 24 = 144. With a padding of 10, room is 300 - 144 - 8 - 4 - 2 - 6 - 10 - 4 =
    // 122. The floor of 24 equals the button's minimum width and keeps a very narrow pane from
    // giving a negative room.
    const int room = qMax(24, width() - trailing - 8 - 4 - 2 - 6 - qMax(8, padding) - 4);
    // The last path component is empty for a root such as "/", so the full path is shown then.
    // Without a folder the name is "No folder", which is not empty, so *root is not read.
    m_folder->setText(
        m_folder->fontMetrics().elidedText(name.isEmpty() ? *root : name, Qt::ElideMiddle, room));
    m_folder->setAccessibleName(name);
    m_folder->setToolTip((root ? *root : u"No folder open"_s) +
                         u". Click to open another folder (Ctrl+Shift+O)"_s);
    for (QToolButton* b : std::as_const(m_buttons))
        b->setVisible(bool(root));
    m_body->setCurrentWidget(root ? static_cast<QWidget*>(m_tree) : m_empty);
}

// The message's colours are written into its style sheet as fixed values, so a palette change
// reaches them only by building the sheet again.
void FilesPane::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) updateToast();
}

void FilesPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateHeader();
    updateToast();
}

// Shows, restyles and places the message from the tree's current text, or hides it when there is
// none. It can be called repeatedly, as it works everything out afresh.
void FilesPane::updateToast() {
    if (!m_files) return;
    const std::optional<QString>& text = m_files->tree().toast();
    if (!text) {
        m_toast->hide();
        return;
    }
    const QPalette& p = palette();
    QColor fill = p.color(QPalette::ToolTipBase);
    QColor ink = p.color(QPalette::ToolTipText);
    // On a dark palette the tooltip colours give way to a lightened window colour, which sets the
    // message off from the pane behind it.
    if (ExplorerColors::isDark(p)) {
        fill = p.color(QPalette::Window).lighter(150);
        ink = p.color(QPalette::WindowText);
    }
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.9);
    m_toast->setFont(caption);
    m_toast->setText(*text);
    // The extra 22 and 12 match the style sheet's padding and border: 10 + 10 + 2 across, 6 + 6
    // down. Example: in a pane 260 wide, maxWidth is 240 and the text wraps at 220; text measuring
    // 100 by 16 gives w = 122, h = 28, a corner radius of min(14, 12) = 12 and x = 69.
    const int maxWidth = qMax(60, width() - 20);
    const QFontMetrics metrics(caption);
    const QRect bounds = metrics.boundingRect(QRect(0, 0, maxWidth - 20, 1000), Qt::TextWordWrap, *text);
    const int w = qMin(maxWidth, bounds.width() + 22);
    const int h = bounds.height() + 12;
    m_toast->setStyleSheet(
        u"QLabel { background-color: %1; color: %2; border: 1px solid %3; border-radius: %4px; padding: 6px 10px; }"_s
            .arg(fill.name(), ink.name(), ExplorerColors::secondary(p).name())
            .arg(qMin(h / 2, 12)));
    m_toast->setGeometry((width() - w) / 2, height() - h - 10, w, h);
    m_toast->show();
    // The label and the body are siblings, so it has to be raised to be drawn over the tree.
    m_toast->raise();
}

void FilesPane::fillOptions(QMenu* menu) {
    if (!m_files) return;
    QPointer<FilesHub> guard(m_files);
    connect(menu->addAction(u"Open Folder\u2026"_s), &QAction::triggered, this, [guard] {
        if (guard) guard->chooseFolder();
    });
    menu->addSeparator();
    FileTreeModel& tree = m_files->tree();
    QAction* hidden = menu->addAction(u"Show Hidden Files"_s);
    hidden->setCheckable(true);
    // The state is set before toggled is connected, here and for the item below, so filling the
    // menu does not write the setting back to the model.
    hidden->setChecked(tree.showHidden());
    connect(hidden, &QAction::toggled, this, [guard](bool on) {
        if (guard) guard->tree().setShowHidden(on);
    });
    QAction* ask = menu->addAction(u"Ask Before Moving to Trash"_s);
    ask->setCheckable(true);
    ask->setChecked(tree.confirmTrash());
    connect(ask, &QAction::toggled, this, [guard](bool on) {
        if (guard) guard->tree().setConfirmTrash(on);
    });
    const std::optional<QString>& root = m_files->fileTabs().folderRoot();
    if (!root) return;
    menu->addSeparator();
    // Copied, because `root` refers to the hub's own value, which may change before the item is
    // chosen.
    const QString folder = FileTreeModel::pathKey(*root);
    connect(menu->addAction(u"Show in Folder"_s), &QAction::triggered, this, [guard, folder] {
        if (guard) guard->desktop().showInFolder(folder);
    });
    connect(menu->addAction(u"Open in Terminal"_s), &QAction::triggered, this, [guard, folder] {
        if (guard) FilesCommands::openInTerminal(*guard, folder);
    });
}

// Leaves the menu empty without a hub or an open folder; the caller must test for that before
// showing it.
void FilesPane::fillContextMenu(QMenu* menu, const QSet<QString>& ids) {
    if (!m_files) return;
    const std::optional<QString>& root = m_files->fileTabs().folderRoot();
    if (!root) return;
    FilesContextMenu::fill(menu, *m_files, ids, FileTreeModel::pathKey(*root));
}

} // namespace orvek
