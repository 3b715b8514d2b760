#pragma once
// The reading of a register list beside the user: the first rows show at once and the
// rest follows below them. With an order chosen by a header the rows wait for the last
// one and are then ordered together; with changes of the data module not yet committed
// (seen only through its own transaction) the rows are read there, at once.
#include "gui/comum/modelo_lista.h"
#include "storage/dmkemst.h"
#include "storage/leitura_segundo_plano.h"

#include <functional>
#include <utility>

namespace kemst {

template <typename T>
class CargaRegistros {
public:
    using Grade = QVector<T> (TDMKEMST::*)();
    using GradeEm = void (*)(banco::Conexao &, const std::function<bool(T &&)> &);

    // ordenada: an order was chosen; reordenar: applies it to the rows; falhou: says the failure.
    CargaRegistros(TDMKEMST &dm, ModeloRegistros<T> *modelo, Grade grade, GradeEm gradeEm, std::function<bool()> ordenada,
                   std::function<void()> reordenar, std::function<void(const banco::ErroBanco &)> falhou)
        : dm_(dm), modelo_(modelo), grade_(grade), gradeEm_(gradeEm), ordenada_(std::move(ordenada)),
          reordenar_(std::move(reordenar)), falhou_(std::move(falhou))
    {
        leitor_.aoReceber = [this](QVector<T> linhas, bool completa) { receber(std::move(linhas), completa); };
        leitor_.aoFalhar = [this](const banco::ErroBanco &e) {
            recebidas_.clear();
            falhou_(e);
            if (aoTerminar)
                aoTerminar();
        };
    }

    // Told when the rows of a reading are all shown, or its failure said.
    std::function<void()> aoTerminar;

    bool lendo() const { return leitor_.lendo(); }

    void recarregar()
    {
        leitor_.cancelar();
        recebidas_.clear();
        noModelo_ = false;
        try {
            if (dm_.alteracoesPendentes()) {
                modelo_->definir((dm_.*grade_)());
                reordenar_();
            } else {
                const banco::ParametrosConexao p = dm_.parametrosLeitura();
                leitor_.iniciar(p, [g = gradeEm_](banco::Conexao &con, const std::function<bool(T &&)> &f) { g(con, f); });
                leitor_.esperar(leitura::esperaSincrona());
                return;
            }
        } catch (const banco::ErroBanco &e) {
            falhou_(e);
        }
        if (aoTerminar)
            aoTerminar();
    }

private:
    void receber(QVector<T> linhas, bool completa)
    {
        if (ordenada_()) {
            // ordered rows wait for the last one; those shown already join them then
            recebidas_.append(std::move(linhas));
            if (completa) {
                QVector<T> todas;
                if (noModelo_)
                    todas = modelo_->registros();
                todas.append(std::exchange(recebidas_, {}));
                modelo_->definir(std::move(todas));
                reordenar_();
            }
        } else if (noModelo_) {
            modelo_->acrescentar(std::move(linhas));
        } else {
            modelo_->definir(std::move(linhas));
            noModelo_ = true;
        }
        if (completa && aoTerminar)
            aoTerminar();
    }

    TDMKEMST &dm_;
    ModeloRegistros<T> *modelo_;
    Grade grade_;
    GradeEm gradeEm_;
    std::function<bool()> ordenada_;
    std::function<void()> reordenar_;
    std::function<void(const banco::ErroBanco &)> falhou_;
    LeitorLista<T> leitor_;
    QVector<T> recebidas_;
    bool noModelo_ = false; // the model shows rows of this reading
};

} // namespace kemst
