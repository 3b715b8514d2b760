#pragma once
// TfrmKemKemI4: field 3 of the declaration, up to six due dates with their ICMS-ST and FCP
// amounts, running totals and the checks of the core.
#include "declaration/vencimentos.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kemst {

class CaixaData;
class CaixaValor;
class DeclaracaoAtual;

class TfrmKemKemI4 : public QDialog {
    Q_OBJECT
public:
    TfrmKemKemI4(DeclaracaoAtual &atual, QWidget *pai = nullptr);

    CaixaData *data(int k) const { return datas_[k]; }
    CaixaValor *icms(int k) const { return icms_[k]; }
    CaixaValor *fcp(int k) const { return fcp_[k]; }
    QLineEdit *total() const { return total_; }
    QLineEdit *totalFcp() const { return totalFcp_; }
    QPushButton *botaoSalvar() const { return salvar_; }
    QPushButton *botaoCancelar() const { return cancelar_; }

    CaixasVencimento caixas() const;
    void btnSalvarClick();
    // Leaving the date box k (runs from its focus-out).
    void sairDaData(int k);
    void escolherNoCalendario(int k);

private:
    void atualizarTotal();
    void atualizarFcp();
    void focar(const CampoVencimento &c);

    DeclaracaoAtual &atual_;
    CaixaData *datas_[MaximoVencimentos] = {};
    CaixaValor *icms_[MaximoVencimentos] = {};
    CaixaValor *fcp_[MaximoVencimentos] = {};
    QLineEdit *total_, *recolher_, *totalFcp_;
    QPushButton *salvar_, *cancelar_;
    bool verificandoData_ = false;
};

} // namespace kemst
