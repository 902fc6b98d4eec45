/*
 * Builds the notes dialog: release notes from ReleaseNotes::loadAll, rendered to HTML in a
 * word-wrapped, selectable label inside a scroll area, with a close button below that accepts the
 * dialog.
 */
#include "UpdateListDialog.h"

#include "ReleaseNotes.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

UpdateListDialog::UpdateListDialog(QWidget *parent)
    : QDialog(parent)
{
    // Drops the title bar's context-help button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(QStringLiteral("Список обновлений"));
    resize(700, 500);

    auto *layout = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    // Lets the label take the scroll area's width, so word wrap breaks lines there and only
    // vertical scrolling is needed.
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll);
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    layout->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto *notes = new QLabel(scroll);
    notes->setObjectName(QStringLiteral("notesLabel"));
    notes->setTextFormat(Qt::RichText);
    notes->setText(ReleaseNotes::toHtml(ReleaseNotes::loadAll()));
    notes->setWordWrap(true);
    notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notes->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    scroll->setWidget(notes);
}
