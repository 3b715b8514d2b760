#pragma once
// TfrmKemDeclI1: the declarer list ("Declarantes").
#include "gui/comum/modelo_lista.h"
#include "gui/comum/navegador_lista.h"
#include "storage/registros.h"

namespace kemst {

class TDMKEMST;
using ModeloDeclarantes = ModeloRegistros<Declarante>;

class TfrmKemDeclI1 : public TfrmBaseForm {
    Q_OBJECT
public:
    explicit TfrmKemDeclI1(TDMKEMST &dm, QWidget *pai = nullptr);

    void recarregar() override;
    void abrir() override;
    void excluir() override;

    ModeloDeclarantes *modeloDeclarantes() const { return modelo_; }

    // "Novo": the entry window prepared for a new declarer, modal.
    static void novoDeclarante(TDMKEMST &dm, QWidget *pai);

private:
    TDMKEMST &dm_;
    ModeloDeclarantes *modelo_;
};

} // namespace kemst
