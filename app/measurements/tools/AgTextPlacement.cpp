/*
 * Lets the user write free text on the plot. Each left-button release on the plot records the
 * clicked point in plot coordinates, then asks for the text in a modal dialog. Accepted, non-empty
 * text is placed at that point in black, shown, and ends the tool. The text item belongs to the
 * plot and is removed when the tool is destroyed.
 */
#include "AgTextPlacement.h"

#include "MeasurementType.h"
#include "Plot.h"

#include <QInputDialog>
#include <QMouseEvent>
#include <QPointer>

AgTextPlacement::AgTextPlacement(QWidget *parent, Plot *plot)
    : Measurement(int(E_MEASUREMENTS::TEXT_PLACEMENT), plot, 0)
    , mTextItem(new QCPItemText(plot))
    , mToolName(QStringLiteral("Текст"))
    , mParent(parent)
{
    // The text item is the only thing this tool draws, so the base class places no label.
    mPlacesLabel = false;
    // Nothing to show before a text is accepted.
    mTextItem->setVisible(false);
    addConnection(connect(plot, &QCustomPlot::mouseRelease, this, &AgTextPlacement::onPlotMouseRelease));
}

AgTextPlacement::~AgTextPlacement()
{
    // The item was created on the plot, so the plot has to be asked to remove it.
    plot()->removeItem(mTextItem);
}

void AgTextPlacement::setLargeFont(bool large)
{
    // The same face is used in both sizes; only the point size changes, 20 when large and 8
    // otherwise.
    mTextItem->setFont(QFont(QStringLiteral("MS Shell Dlg 2"), large ? 20 : 8));
}

void AgTextPlacement::onPlotMouseRelease(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The point is converted before the dialog opens, so the text lands where the user clicked
    // even if the view changes while the dialog is up.
    const double x = plot()->xAxis->pixelToCoord(event->pos().x());
    const double y = plot()->yAxis->pixelToCoord(event->pos().y());
    // The dialog takes the parent's window flags, or plain dialog flags when there is no parent,
    // minus the context-help button.
    Qt::WindowFlags flags = mParent ? mParent->windowFlags() : Qt::WindowFlags(Qt::Dialog);
    flags &= ~Qt::WindowContextHelpButtonHint;
    bool ok = false;
    QPointer<AgTextPlacement> self(this);
    const QString text = QInputDialog::getText(mParent, QStringLiteral("Введите текст"),
                                               QStringLiteral("Текст:"), QLineEdit::Normal,
                                               QString(), &ok, flags);
    // The dialog runs an event loop: the tool may have been dropped meanwhile.
    if (!self || !ok || text.isEmpty())
        return;
    mTextItem->position->setCoords(x, y);
    mTextItem->setText(text);
    mTextItem->setColor(Qt::black);
    mTextItem->setVisible(true);
    plot()->replot(QCustomPlot::rpRefreshHint);
    // Finishing comes only after the item is visible and the plot is replotted.
    finish();
    emit measurementFinished();
}
