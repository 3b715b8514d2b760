#pragma once
// A dialog that runs long work with its own buttons: while the work runs it refuses to
// close (Esc, the title bar's button, the window manager), so the work is never left
// half done behind a closed window.
#include <QCloseEvent>
#include <QDialog>

namespace kemst {

class DialogoTrabalho : public QDialog {
public:
    using QDialog::QDialog;
    bool trabalhando() const { return trabalhando_; }
    void reject() override
    {
        if (!trabalhando_)
            QDialog::reject();
    }

protected:
    void closeEvent(QCloseEvent *ev) override
    {
        if (trabalhando_)
            ev->ignore();
        else
            QDialog::closeEvent(ev);
    }

    // Set while the work runs.
    bool trabalhando_ = false;
};

} // namespace kemst
