/*
 * Answers the updater's questions about the one application it knows and reads the update
 * service's settings with their defaults. It also compares published and installed versions and
 * writes application settings, with a single warning on failure. The server and key getters all go
 * through one reader, which falls back to the default when the setting is missing or blank.
 */
#include "update/aplicativos.h"

#include "storage/configuracoes.h"
#include "storage/interacao.h"
#include "storage/pastas.h"

#include <QDir>
#include <QFileInfo>

namespace kemst {

// The public half of the key with which the publisher signs the installers.
const char16_t ChavePublicaPadrao[] = u"RWRtAv9L/vdmAzolrWqYsil1KXPZxYYG4x5UT/l+gpt/CkWsNk83rlq5";

namespace {

QString lerOuPadrao(const char16_t *nome, const QString &padrao)
{
    // A value of only blanks counts as missing and gives the default.
    const QString v = LerConfigVazio(QString::fromUtf16(SecaoAtualiza), QString::fromUtf16(nome)).trimmed();
    return v.isEmpty() ? padrao : v;
}

QString semBarraFinal(QString s)
{
    while (s.endsWith(u'/'))
        s.chop(1);
    return s;
}

// The digits of a version with its "." removed, without leading zeros; empty when
// anything else is left.
std::optional<QString> digitos(const QString &versao)
{
    QString d = versao;
    // Example: "03.1.0" becomes "0310" and then "310"; "3.a" gives nothing.
    d.remove(u'.');
    if (d.isEmpty())
        return std::nullopt;
    for (QChar c : d)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    int i = 0;
    // The last digit is never stripped, so "0.0" gives "0" rather than an empty text.
    while (i < d.size() - 1 && d[i] == u'0')
        ++i;
    return d.mid(i);
}

} // namespace

QString servidorConsulta() { return semBarraFinal(lerOuPadrao(u"ServidorConsulta", QString::fromUtf16(ServidorPadrao))); }
QString servidorDownload() { return semBarraFinal(lerOuPadrao(u"ServidorDownload", QString::fromUtf16(ServidorPadrao))); }
QString chavePublicaEditor() { return lerOuPadrao(u"ChavePublica", QString::fromUtf16(ChavePublicaPadrao)); }
QString certificadosAdicionais() { return lerOuPadrao(u"CertificadosAdicionais", QString()); }

QString arquivoExecutavel(const QString &base)
{
#ifdef Q_OS_WIN
    return pastaExecutavel() + u'/' + base + QStringLiteral(".exe");
#else
    return pastaExecutavel() + u'/' + base;
#endif
}

QString DadosAplicativo(const QString &aplicativo, const QString &coluna)
{
    // Every column of any other application is empty.
    if (aplicativo != u"KEMST3")
        return QString();
    if (coluna == u"cMainRegKey")
        return QStringLiteral("KEMST3");
    if (coluna == u"cProgName")
        return QStringLiteral("KEM-ST 3");
    if (coluna == u"cSiteQuery")
        return servidorConsulta() + QString::fromUtf16(CaminhoConsulta);
    if (coluna == u"cDirectDonwload")
        return servidorDownload() + QString::fromUtf16(CaminhoInstalador);
    if (coluna == u"cAppPath") {
#ifdef Q_OS_WIN
        const QString nome = QStringLiteral("ProjetoKemSt.exe");
#else
        const QString nome = QStringLiteral("ProjetoKemSt");
#endif
        // The program is looked for first in the folder of the "Sistema"/"Caminho" setting, then
        // in the executables' folder.
        const QString caminho = LerConfigVazio(QStringLiteral("Sistema"), QStringLiteral("Caminho"));
        const QString noCaminho = QDir::cleanPath(caminho + u'/' + nome);
        // "Caminho" names the data folder when it is not the executables' one: the
        // program is then beside the updater
        if (!caminho.isEmpty() && QFileInfo(noCaminho).isFile())
            return noCaminho;
        return arquivoExecutavel(QStringLiteral("ProjetoKemSt"));
    }
    return QString();
}

QString produtoAssinado(const QString &aplicativo) { return aplicativo == u"KEMST3" ? QStringLiteral("KEM-ST") : QString(); }

bool gravarConfigAplicativo(const QString &aplicativo, const QString &secao, const QString &nome,
                            const QString &valor, Interacao &interacao)
{
    // GravarConfig gets the scripted interaction, so any message it raises goes to that object and
    // the user sees only the warning below.
    InteracaoRoteirizada silenciosa;
    if (GravarConfig(secao, nome, valor, &silenciosa))
        return true;
    interacao.aviso(QStringLiteral("Atenção"),
                    QStringLiteral("Não foi possível atuailzar o Registro.\rPode ser necessário reinstalar o programa ") +
                        DadosAplicativo(aplicativo, QStringLiteral("cProgName")));
    return false;
}

std::optional<bool> versaoMaisNova(const QString &publicada, const QString &atual)
{
    const auto p = digitos(publicada);
    const auto a = digitos(atual);
    if (!p || !a)
        return std::nullopt;
    // Leading zeros are gone, so a longer digit string is the larger number and equal lengths
    // compare as text: "31100" beats "3200" by length, "3200" beats "3110" as text.
    if (p->size() != a->size())
        return p->size() > a->size();
    return *p > *a;
}

} // namespace kemst
