#pragma once
// TfrmSispM1 "Importar": picks an own-system file and runs its import, showing the
// status text, the bar and, at the end, the messages or the inconsistencies found.
#include "gui/comum/dialogo_trabalho.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace kemst {

class TDMKEMST;

class TfrmSispM1 : public DialogoTrabalho {
    Q_OBJECT
public:
    explicit TfrmSispM1(TDMKEMST &dm, QWidget *pai = nullptr);
    ~TfrmSispM1() override;

    QLineEdit *caminho() const { return caminho_; }
    QPushButton *botaoEscolher() const { return escolher_; }
    QPushButton *botaoImportar() const { return importar_; }
    QPushButton *botaoFechar() const { return fechar_; }
    QLabel *status() const { return status_; }
    QProgressBar *barra() const { return barra_; }

private:
    void escolher();
    void importar();

    TDMKEMST &dm_;
    QLineEdit *caminho_;
    QPushButton *escolher_, *importar_, *fechar_;
    QLabel *status_;
    QProgressBar *barra_;
};

void abrirImportacaoPropria(TDMKEMST &dm, QWidget *pai);

} // namespace kemst
