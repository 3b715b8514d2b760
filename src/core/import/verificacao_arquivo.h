#pragma once
// The two checks that decide whether an own-system file is accepted: the layout check
// (record types and lengths, counts and totals across the records of a declaration) and
// the content check (field by field). Both only read the file's lines.
#include "registro_fixo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace kemst {

class Interacao;
class Progresso;

namespace importacao {

// The file's text (Windows-1252 bytes) split into lines: a line ends at CR LF, LF or CR;
// a last line without an end is still a line.
QStringList dividirLinhas(const QByteArray &bytes);
// Reads the whole file. Returns false, with the system's reason in *erro, when it cannot.
bool lerLinhas(const QString &caminho, QStringList &linhas, QString *erro = nullptr);

struct ResultadoLayout {
    QStringList mensagens;
    // A count or amount that the check must add up is not a number: the check could not
    // finish and nothing may be written.
    std::optional<QString> falhaConversao;
    bool aprovado() const { return mensagens.isEmpty() && !falhaConversao; }
};
ResultadoLayout verificarLayout(const QStringList &linhas);

struct ResultadoConteudo {
    QStringList mensagens;
    // The check stopped early (period of a declaration not readable, or out of memory);
    // its box has been shown through the Interacao given.
    bool interrompida = false;
};
// Runs only on a file that passed the layout check. i shows the box of an early stop;
// p (optional) gets a chance to process events after every line.
ResultadoConteudo verificarConteudo(const QStringList &linhas, Interacao *i, Progresso *p = nullptr);

// One field, one rule: appends zero or more messages.
void verificarCampo(QStringList &mensagens, int linha, QStringView valor, const QString &nome,
                    registro::Verificacao verificacao);

// "'texto'" with every single quote inside doubled.
QString entreAspas(QStringView texto);

} // namespace importacao
} // namespace kemst
