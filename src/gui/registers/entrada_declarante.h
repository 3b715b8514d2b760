#pragma once
// TfrmKemDecI2: the declarer entry window ("Cadastros"), new and change modes.
#include "cadastro_declarante.h"

#include <QDialog>

class QLineEdit;

namespace kemst {

class TDMKEMST;

class TfrmKemDecI2 : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKemDecI2(TDMKEMST &dm, QWidget *pai = nullptr);
    ~TfrmKemDecI2() override;

    // A new empty entry with the cursor in "CPF:".
    void NovoDeclarante();
    // Loads a declarer for change (CPF disabled); false when it does not exist.
    bool abrirParaAlteracao(qint64 cpf);
    bool SalvarDeclarante();

    bool emAlteracao() const { return alteracao_; }
    EntradaDeclarante entrada() const;
    QWidget *campo(CampoDeclarante c) const;

    void salvar();
    void salvarENovo();
    void salvarESair();
    void cancelar();
    void done(int r) override;

private:
    void preencher(const EntradaDeclarante &e);
    void verificarTroca(const QString &cpf);

    TDMKEMST &dm_;
    bool alteracao_ = false;
    bool carregando_ = false;
    QLineEdit *cpf_;
    QLineEdit *nome_;
    QLineEdit *cargo_;
    QLineEdit *dddFone_;
    QLineEdit *fone_;
    QLineEdit *dddFax_;
    QLineEdit *fax_;
    QLineEdit *email_;
};

} // namespace kemst
