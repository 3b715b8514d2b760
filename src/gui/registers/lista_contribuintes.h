#pragma once
// TfrmKemConI1: the taxpayer list ("Contribuintes").
#include "gui/registers/carga_registros.h"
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

    // Reads the rows beside the window: the first ones show at once (see CargaRegistros).
    void recarregar() override;
    // A reading is under way.
    bool carregando() const { return carga_.lendo(); }
    void abrir() override;
    void excluir() override;

    ModeloContribuintes *modeloContribuintes() const { return modelo_; }

    // "Novo": the entry window prepared for a new taxpayer, modal.
    static void novoContribuinte(TDMKEMST &dm, QWidget *pai);

signals:
    // The rows of a reading are all shown (or the reading failed and said so).
    void listaCarregada();

private:
    TDMKEMST &dm_;
    ModeloContribuintes *modelo_;
    CargaRegistros<Contribuinte> carga_;
};

} // namespace kemst
