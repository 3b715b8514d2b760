#include "storage/configuracoes.h"

#include "storage/cifra.h"
#include "storage/interacao.h"
#include "storage/pastas.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace kemst {

const char16_t MsgGravarConfig[] = u"Não foi possível atuailzar o Registro.\rPode ser necessário reinstalar o programa KEMST";
const char16_t MsgCriarConfig[] = u"Não foi possível alterar o Registro.\rPode ser necessário reinstalar o programa KEMST";

namespace {

Interacao *g_interacao = nullptr;

QSettings abrir() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("KEMST3")); }

void mostrar(Interacao *i, const QString &texto)
{
    if (!i)
        i = g_interacao;
    if (i)
        i->erro(QStringLiteral("Erro"), texto);
}

bool gravar(const QString &secao, const QString &nome, const QString &valor, bool criar, Interacao *i)
{
    QSettings s = abrir();
    if (!criar && !s.childGroups().contains(secao)) {
        mostrar(i, QString::fromUtf16(MsgGravarConfig));
        return false;
    }
    s.beginGroup(secao);
    const QVariant antigo = s.value(nome);
    s.setValue(nome, valor);
    s.endGroup();
    s.sync();
    // it holds the enciphered password: readable by the user only (later writes keep it)
    if (s.format() != QSettings::NativeFormat || QFileInfo(s.fileName()).isFile())
        QFile::setPermissions(s.fileName(), QFile::ReadOwner | QFile::WriteOwner);
    if (s.status() != QSettings::NoError || !s.isWritable()) {
        mostrar(i, QString::fromUtf16(criar ? MsgCriarConfig : MsgGravarConfig));
        return false;
    }
    Q_UNUSED(antigo);
    return true;
}

} // namespace

void definirInteracaoPadrao(Interacao *i) { g_interacao = i; }
Interacao *interacaoPadrao() { return g_interacao; }

QString LerConfig(const QString &secao, const QString &nome, const QString &padrao)
{
    QSettings s = abrir();
    if (!s.childGroups().contains(secao))
        return padrao;
    s.beginGroup(secao);
    if (!s.contains(nome))
        return padrao;
    return s.value(nome).toString();
}

QString LerConfigVazio(const QString &secao, const QString &nome) { return LerConfig(secao, nome, QString()); }

bool GravarConfig(const QString &secao, const QString &nome, const QString &valor, Interacao *i)
{
    return gravar(secao, nome, valor, false, i);
}

bool CriarConfig(const QString &secao, const QString &nome, const QString &valor, Interacao *i)
{
    return gravar(secao, nome, valor, true, i);
}

QString pastaPadraoUsuario()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\");
#else
    return QDir::homePath();
#endif
}

bool caminhoDeOutroSistema(const QString &caminho)
{
#ifdef Q_OS_WIN
    Q_UNUSED(caminho);
    return false;
#else
    // "C:", "C:\\…", "c:/…": a drive letter, which names nothing here
    static const QRegularExpression unidade(QStringLiteral("^\\s*[A-Za-z]:([\\\\/]|\\s*$)"));
    return unidade.match(caminho).hasMatch();
#endif
}

QString LerPasta(const QString &secao, const QString &nome, const QString &padrao)
{
    const QString v = LerConfig(secao, nome, padrao);
    return caminhoDeOutroSistema(v) ? padrao : v;
}

QString pastaParaGravar(const QString &caminho, const QString &padrao)
{
    return caminhoDeOutroSistema(caminho) ? padrao : caminho;
}

bool ExisteSecao(const QString &secao) { return abrir().childGroups().contains(secao); }

void GravarPadroes(Interacao *i)
{
    if (LerConfig(QStringLiteral("Sistema"), QStringLiteral("Caminho"), QStringLiteral("notfound")) != u"notfound")
        return;
    const QString prog = pastaPrograma() + u'/';
    const QString raiz = pastaPadraoUsuario();
    const struct {
        const char16_t *secao, *nome;
        QString valor;
    } padroes[] = {
        {u"Sistema", u"Caminho", prog},
        {u"Rede", u"Conexao", QStringLiteral("Local")},
        {u"Rede", u"Servidor", QString()},
        {u"Rede", u"Caminho", QString()},
        {u"Backup", u"CaminhoCP", prog + QStringLiteral("Backup/")},
        {u"Backup", u"CaminhoCS", raiz},
        {u"Backup", u"Quantidade", QStringLiteral("5")},
        {u"Backup", u"Ativo", QStringLiteral("Sim")},
        {u"Arquivos", u"CaminhoGA", prog + QStringLiteral("Arquivos/")},
        {u"Arquivos", u"CaminhoRA", raiz},
        {u"Proxy", u"Ativo", QStringLiteral("Nao")},
        {u"Proxy", u"Servidor", QString()},
        {u"Proxy", u"Porta", QString()},
        {u"Proxy", u"Autenticacao", QStringLiteral("0")},
        {u"Proxy", u"User", QString()},
        {u"Proxy", u"Pass", QString()},
        {u"Atualiza", u"Atualizou", QStringLiteral("-1")},
        {u"Atualiza", u"UltimaAtualizacao", QDate::currentDate().toString(QStringLiteral("ddMMyyyy"))},
    };
    // Only what is absent: a file an administrator wrote beforehand (a workstation set up
    // for the server, say) keeps every value it holds.
    QSettings s = abrir();
    for (const auto &p : padroes) {
        const QString secao = QString::fromUtf16(p.secao), nome = QString::fromUtf16(p.nome);
        if (!s.contains(secao + u'/' + nome))
            CriarConfig(secao, nome, p.valor, i);
    }
}

bool LerChaveMaquina(const QString &chave, const QString &nome, QString &texto)
{
    if (chave == u"env") {
        if (!qEnvironmentVariableIsSet(nome.toLocal8Bit().constData()))
            return false;
        texto = qEnvironmentVariable(nome.toLocal8Bit().constData());
        return true;
    }
    QFile f(chave);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QRegularExpression re(QStringLiteral("^\\s*%1\\s*=\\s*(.*?)\\s*$").arg(QRegularExpression::escape(nome)));
    while (!f.atEnd()) {
        const QString linha = QString::fromUtf8(f.readLine());
        const auto m = re.match(linha);
        if (m.hasMatch()) {
            texto = m.captured(1);
            return true;
        }
    }
    return false;
}

QString chaveCifra()
{
    const QString k = LerConfig(QStringLiteral("Sistema"), QStringLiteral("ChaveCifra"), QString());
    return k.isEmpty() ? QString::fromUtf16(ChaveCifraPadrao) : k;
}

QString senhaBanco()
{
    const QString guardada = LerConfigVazio(QStringLiteral("Banco"), QStringLiteral("Senha"));
    if (guardada.isEmpty())
        return QStringLiteral("plumvault");
    return DecodeStringConfig(chaveCifra(), guardada);
}

void gravarSenhaBanco(const QString &senha)
{
    CriarConfig(QStringLiteral("Banco"), QStringLiteral("Senha"), EncodeStringConfig(chaveCifra(), senha));
}

} // namespace kemst
