#pragma once
// A readable picture of every table a declaration touches, to prove that a run left the
// database exactly as it was.
#include "storage/dmkemst.h"

#include <QStringList>
#include <algorithm>

namespace kemst::teste {

inline QString retratoBanco(TDMKEMST &dm)
{
    QStringList r;
    for (const char16_t *t : {u"CONTRIBUINTE", u"DECLARANTE", u"KEMST", u"ANEXO1", u"ANEXO2", u"ANEXO3", u"ANEXOEC87",
                              u"VENCIMENTOS", u"KEMSTERROS"}) {
        QStringList linhas;
        dm.conexao().paraCada(QStringLiteral("SELECT * FROM ") + QString::fromUtf16(t), {}, [&](const banco::Linha &l) {
            QStringList c;
            for (int k = 0; k < l.tamanho(); ++k)
                if (l.nomes()[k] != u"ID") // EC 87/15 lines are numbered by a generator
                    c << l.nomes()[k] + u'=' + l.texto(k);
            linhas << c.join(u'|');
            return true;
        });
        std::sort(linhas.begin(), linhas.end());
        r << QString::fromUtf16(t) + QStringLiteral(": ") + QString::number(linhas.size()) << linhas;
    }
    return r.join(u'\n');
}

inline qint64 contar(TDMKEMST &dm, const QString &tabela)
{
    auto l = dm.conexao().consultarUm(QStringLiteral("SELECT COUNT(*) FROM ") + tabela);
    return l ? l->inteiro(0) : -1;
}

} // namespace kemst::teste
