#pragma once
// Export of chosen declarations, consistent or not, into one file in the own-system
// import layout. Nothing in the database changes.
#include "transmission/lista_guias.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>

namespace kemst {

class Interacao;
class Progresso;
class TDMKEMST;

// One exported declaration (the entry type the declaration list also uses): the date is
// the export date (DDMMYYYY), empty when its records could not be written.
struct Geracao {
    QString gcgcte, uf, mes, ano, data;
    QString semMovimento, inconsistente, retificacao; // not filled by the export
};
using TArrayOfGeracao = QVector<Geracao>;

struct ResultadoExportacao {
    QString arquivo;            // the export file written (empty when none)
    TArrayOfGeracao exportadas;
    bool gravado = false;
    int deixadas = 0;           // chosen but not in the file (a value without room, or deleted)
};

class ExportacaoGuias {
public:
    ExportacaoGuias(TDMKEMST &dm, Interacao &i, Progresso &p);
    ResultadoExportacao exportar(const QVector<EntradaGuia> &marcadas, const QString &destino);

    std::function<QDateTime()> agora = [] { return QDateTime::currentDateTime(); };

private:
    TDMKEMST &dm_;
    Interacao &i_;
    Progresso &p_;
};

} // namespace kemst
