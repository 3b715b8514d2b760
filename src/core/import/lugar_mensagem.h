#pragma once
// Where a message of the file checks points in the file: its line, the record type of
// that line, the field it names and the declaration the line belongs to. The messages keep
// their own texts; this only reads them and the file, so a program that reads the result
// (a script, a list) need not take the sentences apart itself.
#include "import/verificacao_arquivo.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace kemst::importacao {

// The declaration of a line: its "A0" record as read (the key of the declaration once written).
struct ChaveNoArquivo {
    qint64 linha = 0; // line of the "A0" record
    QString uf; // favoured state, the two characters as read
    QString inscricao; // state registration without its blanks
    std::optional<int> mes; // period, when the characters are a number
    std::optional<int> ano;
};

struct LugarMensagem {
    std::optional<qint64> linha; // absent: the message is about the whole file
    QString registro; // "A0" ... "A4"; empty when the line is no record
    QString campo; // the field's name as the messages write it; empty when none
    std::optional<ChaveNoArquivo> chave;
};

// One place per message, in the order given. The file is walked once, whatever the number of messages.
QVector<LugarMensagem> localizarMensagens(const RegistrosArquivo &arquivo, const QStringList &mensagens);

// The line number a message starts with ("Linha 12: ..."), or the one it names after
// another sentence (the conversion failure of the layout check).
std::optional<qint64> linhaDaMensagem(const QString &mensagem);

// The field a message names, with the name of the record tables; empty when it names none.
QString campoDaMensagem(const QString &mensagem);

} // namespace kemst::importacao
