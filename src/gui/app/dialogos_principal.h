#pragma once
// Small dialogs of the main window: the notice that a declaration needs a declarer and
// a taxpayer first, the About box and the notice that an update was installed.
#include <QDialog>
#include <QIcon>
#include <QStringList>

namespace kemst {

class TfrmAviso : public QDialog {
    Q_OBJECT
public:
    TfrmAviso(const QIcon &figura, const QStringList &linhas, QWidget *pai = nullptr);
    const QStringList &linhas() const { return linhas_; }

private:
    QStringList linhas_;
};

// Lines of the notice: a missing declarer, or a missing taxpayer asked from the menu
// or from the side tool bar.
enum class FaltaPreRequisito { Declarante, ContribuinteMenu, ContribuinteBarra };
QStringList linhasPreRequisito(FaltaPreRequisito falta);

class TfrmSobre : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSobre(QWidget *pai = nullptr);
};

class TfrmAtualizado : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAtualizado(QWidget *pai = nullptr);
};

} // namespace kemst
