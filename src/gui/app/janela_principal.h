#pragma once
#include <QMainWindow>

namespace kemst {

class TDMKEMST;

// The main window: frame of the record lists, menus, tool bars and status bar.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(TDMKEMST *dm, QWidget *parent = nullptr);

    // Title of the caption and of the application, with the three-part version.
    static QString tituloDescritivo();

private:
    TDMKEMST *dm_;
};

} // namespace kemst
