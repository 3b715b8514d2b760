#pragma once
// Plain records of the tables, as the data module reads and writes them.
#include "storage/dinheiro.h"

#include <QString>
#include <QVector>
#include <optional>

namespace kemst {

struct ChaveDeclaracao {
    int guf = 0;
    QString gcgcte;
    int gmes = 0;
    int gano = 0;
    int periodo() const { return gano * 100 + gmes; }
    bool operator==(const ChaveDeclaracao &) const = default;
};

struct Contribuinte {
    int uffav = 0;
    QString cgcte;
    qint64 cnpj = 0;
    QString nome;
    QString endereco;
    QString municipio;
    int uf = 0;
    std::optional<qint64> cep;
    std::optional<qint64> dddFone;
    std::optional<qint64> nroFone;
};

struct Declarante {
    qint64 cpf = 0;
    QString nome;
    QString cargo;
    qint64 dddFone = 0;
    std::optional<qint64> nroFone;
    std::optional<qint64> dddFax;
    std::optional<qint64> nroFax;
    QString email;
};

struct Declaracao {
    ChaveDeclaracao chave;
    QString inconsistente = QStringLiteral("S");
    QString retificacao = QStringLiteral("N");
    QString semMovimento = QStringLiteral("N");
    QString distribuidor = QStringLiteral("N");
    QString transferencia = QStringLiteral("N");
    QString observacao;
    QString local;
    QString data;            // DDMMYYYY
    qint64 cpfDeclarante = 0;
    qint64 cnpjContribuinte = 0;
    Dinheiro produtos, ipi, despesas, baseProp, icmsProp, baseSubst, retido, devolucao, ressarcim,
        crAnterior, crSeguinte, recolher, autuacoes, repasse, repasseOut, devido;
    QString dataGerada;      // DDMMYYYY or empty
    QString sistemaProprio = QStringLiteral("N");
    QString ec87 = QStringLiteral("N");
    Dinheiro icmsDevidoEc, devolucoesEc, pgtoAntEc, totIcmsDevEc, totIcmsAmpara;
};

// ANEXO1 and ANEXO2 lines (the same columns).
struct LinhaAnexo12 {
    ChaveDeclaracao chave;
    QString numero;
    QString serie;
    QString cgcte;
    QString dataEmissao;     // DDMMYYYY
    Dinheiro valor;
};

struct LinhaAnexo3 {
    ChaveDeclaracao chave;
    QString destCgcte;
    Dinheiro valBaseCalculo;
    Dinheiro valorIcms;
};

struct LinhaAnexoEC87 {
    std::optional<qint64> id; // empty on insert: the trigger numbers the line
    ChaveDeclaracao chave;
    QString dtVencIcms;
    Dinheiro valIcmsPartilha;
    QString dtVencAmpara;
    Dinheiro valIcmsAmpara;
};

struct Vencimento {
    ChaveDeclaracao chave;
    QString dataVencimento;  // DDMMYYYY
    Dinheiro valor;
    Dinheiro valorAmpara;
};

// One validation finding: a catalogue code and its complement (≤ 100 characters).
struct CodErro {
    int codigo = 0;
    QString complemento;
    bool operator==(const CodErro &) const = default;
};
using TArrayOfCodErros = QVector<CodErro>;

struct ErroGravado {
    ChaveDeclaracao chave;
    int codigo = 0;
    QString msgAdicional;
    QString descricao;       // from the catalogue, when joined
};

// One row of the table of states as loaded at start.
struct DadosUF {
    QString sigla;
    QString codigo;          // decimal text
    QString descricao;
};
using TArrayOfDadosUF = QVector<DadosUF>;

} // namespace kemst
