/*
 * Builds the macro editor window: a scrollable workspace with Load and Save buttons on the left,
 * and a palette of commands 1 to 4 on the right. Save asks the macro picker for a name, writes the
 * workspace's commands with saveMacro and, only on success, emits newMacrosName. Load offers the
 * listed macro names, reads at most maxMacroSteps steps, and replaces the workspace only when the
 * file was not refused.
 */
#include "MacrosCreatorWidget.h"

#include "DraggableItem.h"
#include "MacroFiles.h"
#include "MacrosSelectionDialog.h"
#include "WorkspaceArea.h"
#include "WorkspaceItem.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One colour fills both background and border; on hover the border turns black.
QString buttonStyle(const char *colour)
{
    return QStringLiteral("QPushButton {   background-color: %1;   color: white;   border: 2px solid %1;"
                          "   border-radius: 5px;   font-weight: bold;}QPushButton:hover {   border-color: #000000;}")
        .arg(QLatin1String(colour));
}

} // namespace

MacrosCreatorWidget::MacrosCreatorWidget(QWidget *parent)
    : QDialog(parent)
    , m_workspace(new WorkspaceArea)
    , m_scrollArea(new QScrollArea(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Создание макросов"));
    // Makes it a top-level window with an ordinary frame instead of a dialog frame.
    setWindowFlags(Qt::Window);
    resize(1000, 600);

    auto *mainLayout = new QHBoxLayout(this);
    mainLayout->setContentsMargins(10, 10, 10, 10);
    mainLayout->setSpacing(10);

    auto *column = new QVBoxLayout;
    m_workspace->setObjectName(QStringLiteral("workspace"));
    m_scrollArea->setObjectName(QStringLiteral("scrollArea"));
    m_scrollArea->setMinimumSize(700, 500);
    // Lets the workspace widget grow with the viewport and scroll once its content is larger.
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setWidget(m_workspace);
    column->addWidget(m_scrollArea);

    auto *buttons = new QHBoxLayout;
    auto *loadButton = new QPushButton(QStringLiteral("Загрузить"), this);
    auto *saveButton = new QPushButton(QStringLiteral("Сохранить"), this);
    loadButton->setObjectName(QStringLiteral("loadButton"));
    saveButton->setObjectName(QStringLiteral("saveButton"));
    loadButton->setFixedSize(120, 40);
    saveButton->setFixedSize(120, 40);
    loadButton->setStyleSheet(buttonStyle("#2196F3"));
    saveButton->setStyleSheet(buttonStyle("#FF9800"));
    buttons->addStretch();
    buttons->addWidget(loadButton);
    buttons->addWidget(saveButton);
    buttons->addStretch();
    column->addLayout(buttons);
    // The palette is added with stretch 0, so the column takes all the spare width.
    mainLayout->addLayout(column, 3);

    auto *palette = new QFrame(this);
    palette->setObjectName(QStringLiteral("palette"));
    palette->setFrameStyle(QFrame::Box | QFrame::Raised);
    palette->setStyleSheet(
        QStringLiteral("background-color: #f5f5f5; border: 1px solid #cccccc; border-radius: 5px;"));
    auto *paletteLayout = new QVBoxLayout(palette);
    paletteLayout->setContentsMargins(15, 15, 15, 15);
    paletteLayout->setSpacing(15);
    auto *title = new QLabel(QStringLiteral("Команды"), palette);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px; border: none;"));
    paletteLayout->addWidget(title);
    // Each tile drags its code, and the workspace turns that code into a command item.
    for (int code = 1; code <= 4; ++code)
        paletteLayout->addWidget(new DraggableItem(code, commandTitle(code), palette));
    paletteLayout->addStretch();
    mainLayout->addWidget(palette);

    connect(loadButton, &QPushButton::clicked, this, &MacrosCreatorWidget::loadFromFile);
    connect(saveButton, &QPushButton::clicked, this, &MacrosCreatorWidget::saveToFile);
}

void MacrosCreatorWidget::saveToFile()
{
    // A picker left without a choice saves nothing.
    MacrosSelectionDialog picker(this);
    if (picker.exec() != QDialog::Accepted)
        return;
    // Per saveMacro, a failed write keeps the earlier file, so the warning is the only effect.
    if (!saveMacro(picker.selectedName, m_workspace->commands())) {
        QMessageBox::warning(this, QStringLiteral("Ошибка"),
                             QStringLiteral("Не удалось сохранить макрос %1").arg(picker.selectedName));
        return;
    }
    emit newMacrosName();
}

void MacrosCreatorWidget::loadFromFile()
{
    // Deleted with the editor should the editor close while it is open.
    QPointer<QInputDialog> dialog = new QInputDialog(this, Qt::Dialog | Qt::WindowCloseButtonHint);
    dialog->setWindowTitle(QStringLiteral("Выберите макрос"));
    dialog->setLabelText(QStringLiteral("Файлы:"));
    // The list shown is the same one the check below tests, so a file added meanwhile is not
    // loaded.
    const QStringList names = listMacros();
    dialog->setComboBoxItems(names);
    dialog->setComboBoxEditable(false);
    const int result = dialog->exec();
    // The editor may have been closed during exec, taking its child dialog with it; the QPointer
    // then reads null and nothing more is touched.
    if (!dialog)
        return;
    const QString name = dialog->textValue();
    // Freed at once rather than kept as a child until the editor closes.
    delete dialog.data();
    // Without macros the dialog offers a line edit instead of the list: only listed names load.
    if (result != QDialog::Accepted || name.isEmpty() || !names.contains(name))
        return;
    QString problem;
    // One item per step: a longer list would hold the window for minutes.
    const QList<MacroStep> steps = loadMacro(name, &problem, maxMacroSteps);
    // A file that is no macro leaves the workspace as it was.
    if (!problem.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Ошибка"),
                             QStringLiteral("Не удалось загрузить макрос %1: %2").arg(name, problem));
        return;
    }
    // Replaces the whole workspace with the loaded steps.
    m_workspace->setCommands(steps);
}
