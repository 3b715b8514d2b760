#pragma once
// TfrmKemConI1: the taxpayer list ("Contribuintes").
#include "gui/comum/modelo_lista.h"
#include "gui/comum/navegador_lista.h"
#include "storage/registros.h"

namespace kemst {

class TDMKEMST;
using ModeloContribuintes = ModeloRegistros<Contribuinte>;

class TfrmKemConI1 : public TfrmBaseForm {
    Q_OBJECT
public:
    explicit TfrmKemConI1(TDMKEMST &dm, QWidget *pai = nullptr);

    void recarregar() override;
    void abrir() override;
    void excluir() override;

    ModeloContribuintes *modeloContribuintes() const { return modelo_; }

    // "Novo": the entry window prepared for a new taxpayer, modal.
    static void novoContribuinte(TDMKEMST &dm, QWidget *pai);

private:
    TDMKEMST &dm_;
    ModeloContribuintes *modelo_;
};

} // namespace kemst
