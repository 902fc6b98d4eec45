#pragma once

#include <QDialog>

class QPushButton;
class QScrollArea;
class WorkspaceArea;

// The macro editor: commands dragged from the palette onto the workspace, given their
// amounts, saved under a name picked in the macro picker and loaded again.
// Deleted when closed.
class MacrosCreatorWidget : public QDialog
{
    Q_OBJECT
public:
    explicit MacrosCreatorWidget(QWidget *parent = nullptr);

    WorkspaceArea *workspace() const { return m_workspace; }

public slots:
    void saveToFile();
    void loadFromFile();

signals:
    // A macro file was saved.
    void newMacrosName();

private:
    WorkspaceArea *m_workspace;
    QScrollArea *m_scrollArea;
};
