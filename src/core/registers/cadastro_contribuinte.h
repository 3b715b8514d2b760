#pragma once
// Taxpayer register: the entry checks, the save and the deletion of selected rows.
#include "comum/falha_entrada.h"
#include "storage/registros.h"

#include <QPair>
#include <QVector>

namespace kemst {

class TDMKEMST;
class Interacao;

enum class CampoContribuinte { Nenhum = 0, UFFav, CGCTE, CNPJ, Nome, Endereco, Municipio, UF, CEP, DDD, Fone };

// What the entry window holds, as typed (states by abbreviation).
struct EntradaContribuinte {
    QString uffav;     // abbreviation of the favoured state
    QString cgcte;
    QString cnpj;
    QString nome;
    QString endereco;
    QString municipio;
    QString uf;        // abbreviation of the address state
    QString cep;
    QString ddd;
    QString fone;
};

EntradaContribuinte paraEntrada(const Contribuinte &c);

// The checks in their fixed order; the first failure, or nothing.
std::optional<Falha<CampoContribuinte>> verificarContribuinte(const EntradaContribuinte &e);
// The row to write (punctuation removed, states as codes).
Contribuinte paraRegistro(const EntradaContribuinte &e);
// SalvarContribuinte: checks, then updates the row of that state and registration or
// inserts one, and commits (retaining). A database error rolls back.
ResultadoGravacao<CampoContribuinte> SalvarContribuinte(TDMKEMST &dm, const EntradaContribuinte &e);

// Key of a taxpayer row: favoured state code and registration.
using ChaveContribuinte = QPair<int, QString>;
// Asks, then deletes each selected taxpayer that still exists, one commit each; a row in
// use by a declaration gives its message and the loop goes on. False when nothing ran
// (nothing selected, or the user said no).
bool ExcluirContribuintes(TDMKEMST &dm, Interacao &i, const QVector<ChaveContribuinte> &selecionados);

namespace msgcontribuinte {
inline const QString NenhumSelecionadoAbrir = QStringLiteral("Nenhum Contribuitne Selecionado. Não é possível continuar.   ");
inline const QString NenhumSelecionado = QStringLiteral("Nenhum Contribuinte Selecionado. Não é possível continuar.   ");
inline const QString ApenasUm = QStringLiteral("Para fazer a alteração apenas um registro deve estar selecionado.     ");
inline const QString NaoEncontrado = QStringLiteral("Contribuinte não encontrado. Pode ter sido excluído por outra máquina da Rede.     \r\r");
inline const QString ImpossivelTransacao = QStringLiteral("Impossível completar a Transação: \r\r");
} // namespace msgcontribuinte

} // namespace kemst
