#include "diagnostics/correcao_banco.h"

#include "storage/dmkemst.h"
#include "storage/pastas.h"
#include "storage/servicos_banco.h"
#include "diagnostics/servidor_firebird.h"
#include "storage/transacao.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <unistd.h>

namespace kemst::diag {

namespace {

QString t(const char16_t *s) { return QString::fromUtf16(s); }

// Relative paths of the entries of a root: files, and symbolic links as themselves.
QStringList entradas(const QString &raiz)
{
    QStringList r;
    QDirIterator it(raiz, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot | QDir::AllDirs,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        if (fi.isSymLink() || fi.isFile())
            r << QDir(raiz).relativeFilePath(fi.filePath());
    }
    // a link to a folder is walked into too: keep the link, not what is behind it
    QStringList links;
    for (const QString &e : r)
        if (QFileInfo(raiz + u'/' + e).isSymLink())
            links << e + u'/';
    r.erase(std::remove_if(r.begin(), r.end(),
                           [&](const QString &e) {
                               for (const QString &l : links)
                                   if (e.startsWith(l))
                                       return true;
                               return false;
                           }),
            r.end());
    r.sort();
    return r;
}

bool iguais(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    if (fa.isSymLink() || fb.isSymLink())
        return fa.isSymLink() && fb.isSymLink() && fa.symLinkTarget() == fb.symLinkTarget() && fa.exists();
    if (!fa.isFile() || !fb.isFile() || fa.size() != fb.size())
        return false;
    QFile x(a), y(b);
    if (!x.open(QIODevice::ReadOnly) || !y.open(QIODevice::ReadOnly))
        return false;
    while (!x.atEnd()) {
        if (x.read(1 << 16) != y.read(1 << 16))
            return false;
    }
    return true;
}

bool copiarEntrada(const QString &de, const QString &para)
{
    QDir().mkpath(QFileInfo(para).absolutePath());
    const QFileInfo fi(de);
    if (fi.isSymLink())
        return QFile::link(fi.symLinkTarget(), para);
    const QString tmp = para + QStringLiteral(".novo");
    QFile::remove(tmp);
    if (!QFile::copy(de, tmp))
        return false;
    QFile::remove(para);
    return QFile::rename(tmp, para);
}

// Files held open or mapped by a process we may look into.
QSet<QString> arquivosEmUso(const QString &pasta)
{
    QSet<QString> r;
    const QString prefixo = QFileInfo(pasta).canonicalFilePath() + u'/';
    const QStringList procs = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &p : procs) {
        if (!p.front().isDigit())
            continue;
        const QString base = QStringLiteral("/proc/") + p;
        QDirIterator fds(base + QStringLiteral("/fd"), QDir::System | QDir::Files | QDir::NoDotAndDotDot);
        while (fds.hasNext()) {
            const QString alvo = QFileInfo(fds.next()).symLinkTarget();
            if (alvo.startsWith(prefixo))
                r.insert(alvo);
        }
        QFile maps(base + QStringLiteral("/maps"));
        if (maps.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> linhas = maps.readAll().split('\n');
            for (const QByteArray &l : linhas) {
                const qsizetype i = l.indexOf('/');
                if (i >= 0) {
                    const QString f = QString::fromLocal8Bit(l.mid(i)).trimmed();
                    if (f.startsWith(prefixo))
                        r.insert(f);
                }
            }
        }
    }
    return r;
}

// Lock files of the lock folder left by programs that ended: ours and held by nobody.
void limparTravas()
{
    const QString pasta = qEnvironmentVariable("FIREBIRD_LOCK");
    if (pasta.isEmpty())
        return;
    const QFileInfo fi(pasta);
    if (fi.exists() && !fi.isDir() && fi.ownerId() == ::getuid())
        QFile::remove(pasta);
    if (!fi.isDir())
        return;
    const QSet<QString> emUso = arquivosEmUso(pasta);
    const auto arquivos = QDir(pasta).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &a : arquivos)
        if (a.ownerId() == ::getuid() && !emUso.contains(a.canonicalFilePath()))
            QFile::remove(a.filePath());
}

// The engine reads its root's settings once per program: after they were put back, a new
// program tells whether the database opens now.
bool conectaEmNovoPrograma()
{
    const QString kemst = pastaExecutavel() + QStringLiteral("/kemst");
    if (!QFileInfo(kemst).isExecutable())
        return false;
    QProcess p;
    p.start(kemst, {QStringLiteral("diagnostico"), QStringLiteral("--testar-conexao")});
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void pausa(Progresso &p, int ms)
{
    QThread::msleep(ulong(ms));
    p.eventos();
}

} // namespace

QString raizEntregue() { return pastaExecutavel() + QStringLiteral("/FBInstall/firebird"); }

QString raizEmUso()
{
    const QString r = ServidorFirebird().PastaServidor();
    return r.isEmpty() ? pastaExecutavel() + QStringLiteral("/firebird") : r;
}

QStringList diferencasDaRaiz(const QString &raiz, const QString &entregue)
{
    QStringList r;
    for (const QString &e : entradas(entregue)) {
        const QString atual = raiz + u'/' + e;
        const QFileInfo fi(atual);
        if (!fi.exists() && !fi.isSymLink())
            r << e;
        else if (!iguais(atual, entregue + u'/' + e))
            r << e;
    }
    return r;
}

ResultadoCorrecao CorrigirAutomaticamente(int status, TDMKEMST *dm, Progresso &p, SistemaDiagnostico &s)
{
    ResultadoCorrecao r;
    bool alterouRaiz = false;
    bool reiniciar = false;
    if (status >= 1 && status <= 3) {
        try {
            // stop: the embedded engine is released with the program's connection
            p.linha(t(u"Parando serviços e programas..."));
            if (dm && dm->conectado()) {
                if (const auto falha = falhaAoDesfazer(*dm))
                    p.linha(QStringLiteral("Não foi possível desfazer a transação: ") + *falha);
                dm->desconectar();
            }
            ServidorFirebird f(s);
            f.ServidorInstalado();
            if (f.ServicoServidorRodando() && !servicos::alvoDe(CaminhoBanco).remoto)
                p.linha(QStringLiteral("O servidor Firebird do sistema (%1) está em execução; pará-lo exige o administrador do sistema.")
                            .arg(f.estado().servicoServidor));
            pausa(p, 100);

            // unregister: the locks left by programs that ended
            p.linha(t(u"Limpando registro do sistema..."));
            try {
                limparTravas();
            } catch (...) {
            }

            // delete: the files of the root that are not as delivered
            p.linha(t(u"Deletando arquivos..."));
            const QString raiz = raizEmUso();
            const QString entregue = raizEntregue();
            const bool temEntregue = QFileInfo::exists(entregue + QStringLiteral("/firebird.conf"));
            QDir().mkpath(raiz);
            if (!QFileInfo(raiz).isWritable()) {
                p.linha(QStringLiteral("A pasta %1 só pode ser corrigida pelo administrador do sistema.").arg(raiz));
                r.falhou = true;
            } else if (temEntregue) {
                bool apagou = true;
                const QStringList diferentes = diferencasDaRaiz(raiz, entregue);
                alterouRaiz = !diferentes.isEmpty();
                for (const QString &e : diferentes) {
                    const QString atual = raiz + u'/' + e;
                    const QFileInfo fi(atual);
                    if ((fi.exists() || fi.isSymLink()) && !QFile::remove(atual))
                        apagou = false;
                }
                if (!apagou)
                    p.linha(t(u"Não foi possível deletar os arquivos necessários..."));
            }

            // reinstall: the root put back from the delivered copy
            if (!r.falhou) {
                if (temEntregue) {
                    p.linha(t(u"Instalando Firebird 2, esta operação pode demorar, aguarde..."));
                    for (const QString &e : diferencasDaRaiz(raiz, entregue)) {
                        if (!copiarEntrada(entregue + u'/' + e, raiz + u'/' + e)) {
                            p.linha(QStringLiteral("Não foi possível copiar %1.").arg(raiz + u'/' + e));
                            r.falhou = true;
                        }
                    }
                    if (qEnvironmentVariableIsEmpty("FIREBIRD"))
                        qputenv("FIREBIRD", QFile::encodeName(raiz));
                    // the libraries of the root load with their dependencies
                    for (const QString &b : {QStringLiteral("/plugins/libEngine12.so"), QStringLiteral("/intl/libfbintl.so")}) {
                        QString erro;
                        if (!s.carregaBiblioteca(raiz + b, &erro)) {
                            p.linha(QStringLiteral("Não foi possível carregar a biblioteca %1: %2").arg(raiz + b, erro));
                            r.falhou = true;
                        }
                    }
                } else {
                    p.linha(QString());
                    p.linha(t(u"O processo de correção não pode ser concluído, o instalador do Firebird não foi encontrado."));
                    p.linha(QStringLiteral("."));
                    r.falhou = true;
                }
            }
        } catch (const std::exception &e) {
            p.linha(t(u"Erro na execução da Correção. Erro: ") + QString::fromUtf8(e.what()));
            r.falhou = true;
        }
    }

    if (!r.falhou && status != 3) {
        try {
            p.linha(t(u"Iniciando serviços e programas..."));
            const QString trava = qEnvironmentVariable("FIREBIRD_LOCK");
            if (!trava.isEmpty())
                QDir().mkpath(trava);
            if (dm && !dm->conectado())
                dm->conectar();
            pausa(p, 100);
            r.conectado = dm && dm->conectado();
        } catch (const banco::ErroBanco &e) {
            p.linha(QStringLiteral("Não foi possível conectar ao Banco de Dados: ") + e.texto());
            r.conectado = false;
        } catch (const std::exception &e) {
            p.linha(QStringLiteral("Não foi possível conectar ao Banco de Dados: ") + QString::fromUtf8(e.what()));
            r.conectado = false;
        }
        reiniciar = !r.conectado && alterouRaiz && conectaEmNovoPrograma();
    }

    if (r.conectado) {
        p.linha(QString());
        p.linha(t(u"Correção concluída com sucesso."));
        r.botao = t(BotaoIniciar);
    } else if ((status == 3 || reiniciar) && !r.falhou) {
        p.linha(QString());
        p.linha(t(u"Correção concluída com sucesso. Reinicie o programa."));
        r.botao = t(BotaoEncerrar);
    } else {
        r.botao = t(BotaoRetornar);
    }
    return r;
}

} // namespace kemst::diag
