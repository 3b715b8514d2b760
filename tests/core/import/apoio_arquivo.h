#pragma once
// The own-system fixture and small edits of it.
#include "apoio/ambiente_teste.h"
#include "import/verificacao_arquivo.h"

#include <QFile>
#include <QStringList>
#include <ostream>

// gtest prints texts as text
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace kemst::teste {

inline QByteArray bytesFixture(const QString &nome)
{
    QFile f(pastaFixtures() + u'/' + nome);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The lines of the own-system fixture: 1 "A0" RS 01/2017 (1031), 2-3 "A1", 4 "A2",
// 5 "A3", 6-7 "A4", 8 "A0" SP 12/2015 (865).
inline QStringList linhasFixture()
{
    return importacao::dividirLinhas(bytesFixture(QStringLiteral("import/sistema_proprio.txt")));
}

// Replaces the characters at 1-based position pos.
inline QString trocar(QString linha, int pos, const QString &valor)
{
    linha.replace(pos - 1, valor.size(), valor);
    return linha;
}

} // namespace kemst::teste
