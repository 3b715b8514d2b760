#pragma once
// The declaration being worked on: the KEMST row the editor holds open, with the current
// taxpayer and declarer, the in-memory fields and the rules the editor applies to it.
// The windows collect input and show results; what a change means lives here.
#include "comum/falha.h"
#include "storage/registros.h"

#include <QString>
#include <optional>

namespace kemst {

class Interacao;
class TDMKEMST;

// Fields of the editor that a check can send the cursor to.
enum class CampoEditor { Nenhum, SemMovimento, Ipi, Data, Transferencia, Local, Observacao };

class DeclaracaoAtual {
public:
    explicit DeclaracaoAtual(TDMKEMST &dm) : m_dm(dm) {}

    TDMKEMST &dm() { return m_dm; }

    Declaracao dados;
    Contribuinte contribuinte;
    Declarante declarante;
    // Edit state: the editor has the row open for change (before 09/2016 the totals are
    // recalculated only then).
    bool emEdicao = false;
    // Total FCP of the due dates; never stored.
    Dinheiro recolherFcp;

    const ChaveDeclaracao &chave() const { return dados.chave; }
    QString periodoCalc() const;   // PERIODOCALC
    QString ufCalc() const;        // UFCALC

    // Reads the declaration of the key (false when it does not exist) with its taxpayer
    // (by state, registration and the declaration's CNPJ) and its declarer.
    bool carregar(const ChaveDeclaracao &chave);
    // Reads the previous period's CRSEGUINTE into CRANTERIOR, when that declaration exists;
    // a value that changes recalculates the totals, so what is saved agrees with it.
    void carregarCreditoAnterior();
    // Opening in the editor: edit state, totals for an imported declaration, RECOLHERFCP.
    void abrirParaEdicao();
    // Makes the declarer of this CPF the current one (false when not registered).
    bool escolherDeclarante(qint64 cpf);
    // The typed texts ("Local", the observations) hold only characters the database can
    // store: the first that does not is refused, naming the field and the character.
    std::optional<Falha<CampoEditor>> verificarTextos() const;
    // Posts the row: the declarer's CPF and the taxpayer's CNPJ are copied into it first;
    // the main window is told to reload its declaration list. Does not commit.
    void gravar();

    // ---- calculations on the current row
    void calcularTotais();
    void regraTotalEC87(bool aoSairDoCampo);
    void somarAnexo1();            // and recalculates the totals
    void somarAnexo2();            // and recalculates the totals
    void somarAnexoEC87();         // TOTICMSAMPARA := FCP total of the annex
    void atualizarRecolherFcp();   // RECOLHERFCP := due dates' FCP total

    // ---- rules of the editor's fields
    // Clicking " 1. KEM-ST sem Movimento" while clear. Returns whether the box ends checked.
    // Asks first (through i) when the declaration has amounts, due dates, field 37 or 38.
    bool marcarSemMovimento(Interacao &i);
    void desmarcarSemMovimento();
    // Field 38 set to "Não". With Annex 3 lines: on the Complement page the user is asked
    // (No puts the choice back on "Sim" and keeps the lines); from elsewhere they are deleted
    // without a question. Returns whether field 38 ends "Sim" ("Anexo III" stays enabled).
    bool transferenciaNao(Interacao &i, bool naPaginaComplemento);
    void transferenciaSim();
    // Field 37.
    void distribuidor(bool sim);
    // Leaving "Data" with a typed date (DD/MM/YYYY or DDMMYYYY): a date before the period or
    // beyond six years gives a warning and the cursor stays there (saving is not blocked).
    std::optional<Falha<CampoEditor>> sairDoCampoData(const QString &digitada) const;
    // Leaving IPI: above the products value the user is asked once per editor; No sends
    // the cursor back to IPI.
    std::optional<Falha<CampoEditor>> sairDoCampoIpi(Interacao &i);

private:
    TDMKEMST &m_dm;
    bool m_ipiConfirmado = false;
};

} // namespace kemst
