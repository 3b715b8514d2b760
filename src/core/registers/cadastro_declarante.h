#pragma once
// Declarer register: the entry checks, the save and the deletion of selected rows.
#include "comum/falha_entrada.h"
#include "storage/registros.h"

#include <QVector>

namespace kemst {

class TDMKEMST;
class Interacao;

enum class CampoDeclarante { Nenhum = 0, CPF, Nome, Cargo, DDDFone, Fone, DDDFax, Fax, Email };

struct EntradaDeclarante {
    QString cpf;
    QString nome;
    QString cargo;
    QString dddFone;
    QString fone;
    QString dddFax;
    QString fax;
    QString email;
};

EntradaDeclarante paraEntrada(const Declarante &d);

std::optional<Falha<CampoDeclarante>> verificarDeclarante(const EntradaDeclarante &e);
Declarante paraRegistro(const EntradaDeclarante &e);
// SalvarDeclarante: checks, then updates the row of that CPF or inserts one, and commits
// (retaining). A database error rolls back.
ResultadoGravacao<CampoDeclarante> SalvarDeclarante(TDMKEMST &dm, const EntradaDeclarante &e);

// Asks, then deletes each selected declarer that still exists (one commit each); a
// declarer named in a declaration gives its message and the loop goes on.
bool ExcluirDeclarantes(TDMKEMST &dm, Interacao &i, const QVector<qint64> &selecionados);

// The CPF box holds a complete CPF to look up (11 characters, no ".").
bool cpfCompletoParaBusca(const QString &texto);

namespace msgdeclarante {
inline const QString NenhumSelecionado = QStringLiteral("Nenhum Declarante Selecionado. Não é possível continuar.   ");
inline const QString ApenasUm = QStringLiteral("Para fazer a alteração apenas um registro deve estar selecionado.     ");
inline const QString NaoEncontrado = QStringLiteral("Declarante não encontrado. Pode ter sido excluído por outra máquina da Rede.     \r\r");
inline const QString ImpossivelTransacao = QStringLiteral("Impossível completar a Transação: \r\r");
} // namespace msgdeclarante

} // namespace kemst
