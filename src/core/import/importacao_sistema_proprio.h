#pragma once
// Import of an own-system file: both checks first, then every declaration of the file
// written in one transaction with its declarer, taxpayer, due dates and annex lines,
// replacing declarations that already exist, and validated. Any failure while writing
// rolls the whole file back.
#include "storage/registros.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace kemst {

class Interacao;
class Progresso;
class RegrasValidacao;
class TDMKEMST;

namespace importacao {

// A declaration of the file that the validation found inconsistent, with its stored findings.
struct GuiaInconsistente {
    ChaveDeclaracao chave;
    QString sigla;
    QVector<ErroGravado> erros; // with the catalogue's description
};

// What the import dialog shows besides its message boxes.
class VisorImportacao {
public:
    virtual ~VisorImportacao() = default;
    // The messages of a refused file under a heading and a group, shown modally.
    virtual void mostrarMensagens(const QString &cabecalho, const QString &grupo, const QStringList &linhas) = 0;
    // The inconsistencies of the imported declarations, shown modally.
    virtual void mostrarInconsistencias(const QVector<GuiaInconsistente> &guias) = 0;
};

enum class SituacaoImportacao {
    Importado,          // written and committed (inconsistent declarations included)
    ArquivoAusente,
    ArquivoIlegivel,
    LayoutInvalido,
    FalhaConversao,     // a count or amount of the layout check is not a number
    ConteudoInvalido,
    FalhaGravacao,      // rolled back
    Interrompida,       // a stop was asked (parada::pedir) before the commit: rolled back
};

struct ResultadoImportacao {
    SituacaoImportacao situacao = SituacaoImportacao::FalhaGravacao;
    QStringList mensagens;                       // layout or content messages
    int guias = 0;                               // declarations written
    QVector<GuiaInconsistente> inconsistentes;
    QString falha;                               // failure text of a refused write
    bool importado() const { return situacao == SituacaoImportacao::Importado; }
};

// Runs the whole import. The status texts go to p.linha(), the bar to p.passo(); boxes to i.
ResultadoImportacao importarArquivo(const QString &caminho, TDMKEMST &dm, RegrasValidacao &regras, Interacao &i,
                                    Progresso &p, VisorImportacao *visor = nullptr);

// Only the two checks (nothing is written): the situation and the messages.
ResultadoImportacao verificarArquivo(const QString &caminho, Interacao &i, Progresso *p = nullptr);

} // namespace importacao
} // namespace kemst
