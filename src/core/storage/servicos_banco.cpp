#include "storage/servicos_banco.h"

#include "storage/abertura_banco.h"
#include "storage/configuracoes.h"
#include "storage/firebird.h"
#include "platform/sinais.h"

#include <QFile>
#include <QStringList>
#include <QThread>

#include <firebird/Interface.h>
#include <ibase.h>

#include <iberror.h>

#include <algorithm>
#include <array>

using namespace Firebird;

namespace kemst::servicos {

namespace {

// "Summary of validation errors": how the validation reports what it found.
constexpr int CodigoResumoValidacao = 335740952;

IMaster *master() { return fb_get_master_interface(); }

QString formatar(IStatus *status)
{
    char buf[2048];
    master()->getUtilInterface()->formatStatus(buf, sizeof buf, status);
    return QString::fromUtf8(buf).trimmed();
}

int primeiroCodigo(IStatus *status)
{
    const intptr_t *v = status->getErrors();
    if (v && v[0] == isc_arg_gds)
        return int(v[1]);
    return 0;
}

// The status's text. The validation's summary lists its counts as (code, number) pairs;
// a count whose message the engine cannot word (the first validation after a writer was
// killed reports one) is added as "código N : count", so no count goes unseen.
QString textoDoStatus(IStatus *status)
{
    QString texto = formatar(status);
    const intptr_t *v = status->getErrors();
    if (!v || v[0] != isc_arg_gds || v[1] != CodigoResumoValidacao)
        return texto;
    // the engine words the pairs in order and stops at the first it cannot word
    const int escritos = int(texto.count(QStringLiteral("Number of")));
    int par = 0;
    for (int k = 2; v[k] != isc_arg_end && k < 200;) {
        if (v[k] == isc_arg_gds && v[k + 2] == isc_arg_number) {
            if (par++ >= escritos)
                texto += QStringLiteral("\n-\tcódigo %1\t: %2").arg(qint64(v[k + 1])).arg(qint64(v[k + 3]));
            k += 4;
        } else {
            k += (v[k] == isc_arg_gds || v[k] == isc_arg_number || v[k] == isc_arg_string || v[k] == isc_arg_interpreted) ? 2 : 1;
        }
    }
    return texto;
}

QByteArray nomeArquivo(const QString &caminho) { return QFile::encodeName(caminho); }

// One attachment to a service manager, released in every case.
class Sessao {
public:
    explicit Sessao(const QString &operacao) : operacao_(operacao), status_(master()->getStatus()) {}
    ~Sessao()
    {
        if (spb_)
            spb_->dispose();
        if (svc_) {
            // a detach that fails still frees the interface
            CheckStatusWrapper st(master()->getStatus());
            svc_->detach(&st);
            if (st.getState() & IStatus::STATE_ERRORS)
                svc_->release();
            st.dispose();
        }
        status_.dispose();
    }
    Sessao(const Sessao &) = delete;
    Sessao &operator=(const Sessao &) = delete;

    template <typename F>
    auto chamar(F &&f)
    {
        try {
            return f(&status_);
        } catch (const FbException &e) {
            throw banco::ErroBanco(textoDoStatus(e.getStatus()), operacao_, primeiroCodigo(e.getStatus()));
        }
    }

    void anexar(const QString &gerenciador, const Credenciais &cred)
    {
        // the engine maps its lock files into memory: on a full disk it would die, not fail
        const QString cheio = faltaDeEspacoNasTravas();
        if (!cheio.isEmpty())
            throw banco::ErroBanco(cheio, operacao_);
        chamar([&](ThrowStatusWrapper *st) {
            IXpbBuilder *a = master()->getUtilInterface()->getXpbBuilder(st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
            struct Libera {
                IXpbBuilder *b;
                ~Libera() { b->dispose(); }
            } libera{a};
            a->insertString(st, isc_spb_user_name, cred.usuario.toUtf8().constData());
            if (!cred.senha.isEmpty())
                a->insertString(st, isc_spb_password, cred.senha.toUtf8().constData());
            svc_ = master()->getDispatcher()->attachServiceManager(st, gerenciador.toUtf8().constData(),
                                                                   a->getBufferLength(st), a->getBuffer(st));
        });
        // the engine may have set its own signal handlers on starting: ours take them back
        sinais::reinstalarSeAtivos();
    }

    IXpbBuilder *inicio()
    {
        chamar([&](ThrowStatusWrapper *st) {
            spb_ = master()->getUtilInterface()->getXpbBuilder(st, IXpbBuilder::SPB_START, nullptr, 0);
        });
        return spb_;
    }
    ThrowStatusWrapper *status() { return &status_; }

    // Starts the action built in inicio() and reads the output until the service ends.
    // With ultimaLinha, the verbose output must reach the line that contains it: a backup
    // file that breaks off makes the restore stop early and still end without an error.
    void executar(const SaidaLinha &saida, const QString &ultimaLinha = {})
    {
        bool chegouAoFim = ultimaLinha.isEmpty();
        chamar([&](ThrowStatusWrapper *st) { svc_->start(st, spb_->getBufferLength(st), spb_->getBuffer(st)); });
        // Output is read in blocks (fewer round trips than one line per call) until the
        // service stops running. Should it ask for input, it gets none.
        const unsigned char pedido[] = {isc_info_svc_to_eof, isc_info_svc_running};
        const unsigned char semEntrada[] = {isc_info_svc_line, 0, 0};
        // the reply buffer stays well under the 64 KiB the service interface accepts
        std::array<unsigned char, 16384> resposta{};
        QStringList erros;
        bool responderEntrada = false;
        QByteArray pendente;
        auto tratar = [&](const QString &linha) {
            // Some failures end the service with a good status and only an "ERROR:" line
            // in its output.
            if (linha.contains(QStringLiteral("ERROR:")))
                erros << linha.mid(linha.indexOf(QStringLiteral("ERROR:")) + 6).trimmed();
            if (!chegouAoFim && linha.contains(ultimaLinha))
                chegouAoFim = true;
            if (saida)
                saida(linha);
        };
        for (;;) {
            chamar([&](ThrowStatusWrapper *st) {
                svc_->query(st, responderEntrada ? unsigned(sizeof semEntrada) : 0u, responderEntrada ? semEntrada : nullptr,
                            sizeof pedido, pedido, unsigned(resposta.size()), resposta.data());
            });
            responderEntrada = false;
            bool houveLinha = false, esperando = false, rodando = false;
            const unsigned char *p = resposta.data();
            const unsigned char *fim = p + resposta.size();
            while (p < fim && *p != isc_info_end) {
                const unsigned char item = *p++;
                if (item == isc_info_svc_stdin) {
                    if (fim - p < 4)
                        break;
                    if (isc_portable_integer(p, 4) > 0)
                        responderEntrada = true;
                    p += 4;
                } else if (item == isc_info_svc_line || item == isc_info_svc_to_eof) {
                    if (fim - p < 2)
                        break;
                    const int n = int(isc_portable_integer(p, 2));
                    p += 2;
                    const int usar = int(std::min<std::ptrdiff_t>(n, fim - p));
                    if (usar > 0) {
                        houveLinha = true;
                        pendente.append(reinterpret_cast<const char *>(p), usar);
                        // whole lines go on; a piece without its end waits for the next reply
                        qsizetype ini = 0, nl;
                        while ((nl = pendente.indexOf('\n', ini)) >= 0) {
                            tratar(QString::fromUtf8(pendente.constData() + ini, nl - ini));
                            ini = nl + 1;
                        }
                        pendente.remove(0, ini);
                    }
                    p += usar;
                } else if (item == isc_info_svc_running) {
                    if (fim - p < 4)
                        break;
                    if (isc_portable_integer(p, 4) != 0)
                        rodando = true;
                    p += 4;
                } else if (item == isc_info_svc_timeout || item == isc_info_data_not_ready || item == isc_info_truncated) {
                    esperando = true;
                } else {
                    break;
                }
            }
            // no output and no request for input: the service has ended
            if (!houveLinha && !responderEntrada && !esperando && !rodando)
                break;
        }
        if (!pendente.isEmpty())
            tratar(QString::fromUtf8(pendente));
        if (!erros.isEmpty())
            throw banco::ErroBanco(erros.join(u'\n'), operacao_);
        if (!chegouAoFim)
            throw banco::ErroBanco(QStringLiteral("A operação foi interrompida antes do fim (arquivo de backup incompleto ou danificado)."),
                                   operacao_);
    }

    // Starts the action and writes what the service sends on its standard output into destino.
    void receberSaida(QIODevice &destino, const std::function<void(qint64)> &recebidos)
    {
        chamar([&](ThrowStatusWrapper *st) { svc_->start(st, spb_->getBufferLength(st), spb_->getBuffer(st)); });
        const unsigned char pedido[] = {isc_info_svc_to_eof, isc_info_svc_running};
        std::array<unsigned char, 32768> resposta{};
        qint64 total = 0;
        for (;;) {
            chamar([&](ThrowStatusWrapper *st) {
                svc_->query(st, 0, nullptr, sizeof pedido, pedido, unsigned(resposta.size()), resposta.data());
            });
            bool houveDados = false, esperando = false, rodando = false;
            const unsigned char *p = resposta.data();
            const unsigned char *fim = p + resposta.size();
            while (p < fim && *p != isc_info_end) {
                const unsigned char item = *p++;
                if (item == isc_info_svc_to_eof) {
                    if (fim - p < 2)
                        break;
                    const int n = int(isc_portable_integer(p, 2));
                    p += 2;
                    const int usar = int(std::min<std::ptrdiff_t>(n, fim - p));
                    if (usar > 0) {
                        houveDados = true;
                        if (destino.write(reinterpret_cast<const char *>(p), usar) != usar)
                            throw banco::ErroBanco(QStringLiteral("Não foi possível gravar a cópia recebida do servidor: ")
                                                       + destino.errorString(),
                                                   operacao_);
                        total += usar;
                    }
                    p += usar;
                } else if (item == isc_info_svc_running) {
                    if (fim - p < 4)
                        break;
                    rodando = isc_portable_integer(p, 4) != 0;
                    p += 4;
                } else if (item == isc_info_svc_timeout || item == isc_info_data_not_ready || item == isc_info_truncated) {
                    esperando = true;
                } else {
                    break;
                }
            }
            if (houveDados && recebidos)
                recebidos(total);
            if (!houveDados && !esperando && !rodando)
                break;
        }
    }

    // Starts the action and feeds origem to the service's standard input whenever it asks;
    // the output lines go to saida. With ultimaLinha, the output must reach the line that
    // contains it.
    void enviarEntrada(QIODevice &origem, const SaidaLinha &saida, const QString &ultimaLinha)
    {
        bool chegouAoFim = ultimaLinha.isEmpty();
        QStringList erros;
        chamar([&](ThrowStatusWrapper *st) { svc_->start(st, spb_->getBufferLength(st), spb_->getBuffer(st)); });
        const unsigned char pedido[] = {isc_info_svc_stdin, isc_info_svc_line};
        std::array<unsigned char, 16384> resposta{};
        // what is sent: isc_info_svc_line, two bytes of length, the data, isc_info_end
        constexpr int MaxEnvio = 32000;
        QByteArray envio;
        qint64 pedidoEntrada = 0;
        for (;;) {
            envio.clear();
            if (pedidoEntrada > 0) {
                const QByteArray dados = origem.read(std::min<qint64>(pedidoEntrada, MaxEnvio));
                if (dados.isEmpty() && !origem.atEnd())
                    throw banco::ErroBanco(
                        QStringLiteral("Não foi possível ler a cópia a enviar ao servidor: ") + origem.errorString(), operacao_);
                const int n = int(dados.size());
                envio.append(char(isc_info_svc_line));
                envio.append(char(n & 0xFF));
                envio.append(char((n >> 8) & 0xFF));
                envio.append(dados);
                envio.append(char(isc_info_end));
            }
            chamar([&](ThrowStatusWrapper *st) {
                svc_->query(st, unsigned(envio.size()), reinterpret_cast<const unsigned char *>(envio.constData()), sizeof pedido,
                            pedido, unsigned(resposta.size()), resposta.data());
            });
            pedidoEntrada = 0;
            bool houveLinha = false, esperando = false;
            const unsigned char *p = resposta.data();
            const unsigned char *fim = p + resposta.size();
            while (p < fim && *p != isc_info_end) {
                const unsigned char item = *p++;
                if (item == isc_info_svc_stdin) {
                    if (fim - p < 4)
                        break;
                    pedidoEntrada = isc_portable_integer(p, 4);
                    p += 4;
                } else if (item == isc_info_svc_line) {
                    if (fim - p < 2)
                        break;
                    const int n = int(isc_portable_integer(p, 2));
                    p += 2;
                    const int usar = int(std::min<std::ptrdiff_t>(n, fim - p));
                    if (usar > 0) {
                        houveLinha = true;
                        const QString linha = QString::fromUtf8(reinterpret_cast<const char *>(p), usar);
                        if (linha.contains(QStringLiteral("ERROR:")))
                            erros << linha.mid(linha.indexOf(QStringLiteral("ERROR:")) + 6).trimmed();
                        if (!chegouAoFim && linha.contains(ultimaLinha))
                            chegouAoFim = true;
                        if (saida)
                            saida(linha);
                    }
                    p += usar;
                } else if (item == isc_info_svc_timeout || item == isc_info_data_not_ready || item == isc_info_truncated) {
                    esperando = true;
                } else {
                    break;
                }
            }
            if (!houveLinha && pedidoEntrada == 0 && !esperando)
                break;
        }
        // The output has ended, the service not yet: a restore that failed still closes
        // and removes the database it made. Whoever goes on to use or delete that file
        // must find the service gone, or the two get in each other's way.
        try {
            esperarFim();
        } catch (const banco::ErroBanco &) {
            if (erros.isEmpty() && chegouAoFim)
                throw;
            // the failure already read is the one to report
        }
        if (!erros.isEmpty())
            throw banco::ErroBanco(erros.join(u'\n'), operacao_);
        if (!chegouAoFim)
            throw banco::ErroBanco(
                QStringLiteral("A operação foi interrompida antes do fim (arquivo de backup incompleto ou danificado)."),
                operacao_);
    }

    // Waits (up to a minute) until the service started here no longer runs.
    void esperarFim()
    {
        const unsigned char pedido[] = {isc_info_svc_running};
        std::array<unsigned char, 64> resposta{};
        for (int k = 0; k < 600; ++k) {
            chamar([&](ThrowStatusWrapper *st) {
                svc_->query(st, 0, nullptr, sizeof pedido, pedido, unsigned(resposta.size()), resposta.data());
            });
            const unsigned char *p = resposta.data();
            if (*p != isc_info_svc_running)
                return; // a server that does not say: nothing to wait for
            if (isc_portable_integer(p + 1, 4) == 0)
                return;
            QThread::msleep(100);
        }
        throw banco::ErroBanco(QStringLiteral("O serviço do servidor não terminou em um minuto."), operacao_);
    }

private:
    QString operacao_;
    ThrowStatusWrapper status_;
    IService *svc_ = nullptr;
    IXpbBuilder *spb_ = nullptr;
};

} // namespace

Alvo alvoDe(const QString &caminhoBanco)
{
    // A host is at least two characters before the first ':' (one letter is a drive
    // letter), never starts a path and holds at most a "/port" suffix.
    const qsizetype i = caminhoBanco.indexOf(u':');
    if (i >= 2) {
        const QString host = caminhoBanco.left(i);
        if (!host.startsWith(u'/') && !host.startsWith(u'.') && !host.contains(u'\\') && host.count(u'/') <= 1
            && i + 1 < caminhoBanco.size())
            return {host + QStringLiteral(":service_mgr"), caminhoBanco.mid(i + 1), true};
    }
    return {QStringLiteral("service_mgr"), caminhoBanco, false};
}

Credenciais credenciaisPadrao()
{
    Credenciais c;
    c.senha = senhaBanco();
    return c;
}

void backup(const QString &caminhoBanco, const QString &arquivoBackup, int opcoes, bool verbose,
            const SaidaLinha &saida, const Credenciais &cred)
{
    const Alvo alvo = alvoDe(caminhoBanco);
    Sessao s(QStringLiteral("backup"));
    s.anexar(alvo.gerenciador, cred);
    IXpbBuilder *b = s.inicio();
    s.chamar([&](ThrowStatusWrapper *st) {
        b->insertTag(st, isc_action_svc_backup);
        b->insertString(st, isc_spb_dbname, nomeArquivo(alvo.banco).constData());
        b->insertString(st, isc_spb_bkp_file, nomeArquivo(arquivoBackup).constData());
        // always verbose: the last line tells that the backup went to the end
        b->insertTag(st, isc_spb_verbose);
        if (opcoes)
            b->insertInt(st, isc_spb_options, opcoes);
    });
    s.executar(verbose ? saida : SaidaLinha(), QStringLiteral("closing file, committing, and finishing"));
}

void restaurar(const QString &arquivoBackup, const QString &caminhoBanco, int opcoes, bool verbose,
               const SaidaLinha &saida, const Credenciais &cred)
{
    const Alvo alvo = alvoDe(caminhoBanco);
    Sessao s(QStringLiteral("restore"));
    s.anexar(alvo.gerenciador, cred);
    IXpbBuilder *b = s.inicio();
    s.chamar([&](ThrowStatusWrapper *st) {
        b->insertTag(st, isc_action_svc_restore);
        b->insertString(st, isc_spb_bkp_file, nomeArquivo(arquivoBackup).constData());
        b->insertString(st, isc_spb_dbname, nomeArquivo(alvo.banco).constData());
        // always verbose: the last line tells that the restore went to the end
        b->insertTag(st, isc_spb_verbose);
        b->insertInt(st, isc_spb_options, opcoes);
    });
    // "finishing, closing, and going home" (some versions write it without the comma)
    s.executar(verbose ? saida : SaidaLinha(), QStringLiteral("going home"));
}

void reparar(const QString &caminhoBanco, int opcoes, const SaidaLinha &saida, const Credenciais &cred)
{
    const Alvo alvo = alvoDe(caminhoBanco);
    Sessao s(QStringLiteral("repair"));
    s.anexar(alvo.gerenciador, cred);
    IXpbBuilder *b = s.inicio();
    s.chamar([&](ThrowStatusWrapper *st) {
        b->insertTag(st, isc_action_svc_repair);
        b->insertString(st, isc_spb_dbname, nomeArquivo(alvo.banco).constData());
        b->insertInt(st, isc_spb_options, opcoes);
    });
    s.executar(saida);
}

void backupParaEsteComputador(const QString &caminhoBanco, const QString &arquivoLocal,
                              const std::function<void(qint64)> &recebidos, const Credenciais &cred)
{
    const Alvo alvo = alvoDe(caminhoBanco);
    QFile arquivo(arquivoLocal);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw banco::ErroBanco(QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(arquivoLocal, arquivo.errorString()),
                               QStringLiteral("backup"));
    Sessao s(QStringLiteral("backup"));
    s.anexar(alvo.gerenciador, cred);
    IXpbBuilder *b = s.inicio();
    s.chamar([&](ThrowStatusWrapper *st) {
        b->insertTag(st, isc_action_svc_backup);
        b->insertString(st, isc_spb_dbname, nomeArquivo(alvo.banco).constData());
        // "stdout": the backup travels back over this connection (no verbose output then)
        b->insertString(st, isc_spb_bkp_file, "stdout");
    });
    s.receberSaida(arquivo, recebidos);
    if (!arquivo.flush() || arquivo.size() == 0)
        throw banco::ErroBanco(
            QStringLiteral("A cópia recebida do servidor está vazia ou não pôde ser gravada em %1.").arg(arquivoLocal),
            QStringLiteral("backup"));
    arquivo.close();
}

void restaurarDesteComputador(const QString &arquivoLocal, const QString &caminhoBanco, int opcoes, const SaidaLinha &saida,
                              const Credenciais &cred)
{
    const Alvo alvo = alvoDe(caminhoBanco);
    QFile arquivo(arquivoLocal);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw banco::ErroBanco(QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(arquivoLocal, arquivo.errorString()),
                               QStringLiteral("restore"));
    Sessao s(QStringLiteral("restore"));
    s.anexar(alvo.gerenciador, cred);
    IXpbBuilder *b = s.inicio();
    s.chamar([&](ThrowStatusWrapper *st) {
        b->insertTag(st, isc_action_svc_restore);
        // "stdin": the backup comes from this computer over the connection
        b->insertString(st, isc_spb_bkp_file, "stdin");
        b->insertString(st, isc_spb_dbname, nomeArquivo(alvo.banco).constData());
        b->insertTag(st, isc_spb_verbose);
        b->insertInt(st, isc_spb_options, opcoes);
    });
    s.enviarEntrada(arquivo, saida, QStringLiteral("going home"));
}

void apagarBanco(const QString &caminhoBanco, const Credenciais &cred)
{
    ThrowStatusWrapper st(master()->getStatus());
    struct Libera {
        ThrowStatusWrapper &s;
        ~Libera() { s.dispose(); }
    } libera{st};
    try {
        IXpbBuilder *dpb = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        struct LiberaDpb {
            IXpbBuilder *b;
            ~LiberaDpb() { b->dispose(); }
        } liberaDpb{dpb};
        dpb->insertString(&st, isc_dpb_user_name, cred.usuario.toUtf8().constData());
        if (!cred.senha.isEmpty())
            dpb->insertString(&st, isc_dpb_password, cred.senha.toUtf8().constData());
        IProvider *prov = master()->getDispatcher();
        struct LiberaProv {
            IProvider *p;
            ~LiberaProv() { p->release(); }
        } liberaProv{prov};
        const QByteArray nome = caminhoBanco.toUtf8();
        IAttachment *att = prov->attachDatabase(&st, nome.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        try {
            att->dropDatabase(&st);
        } catch (...) {
            CheckStatusWrapper c(master()->getStatus());
            att->detach(&c);
            c.dispose();
            throw;
        }
    } catch (const FbException &e) {
        throw banco::ErroBanco(textoDoStatus(e.getStatus()), QStringLiteral("apagar banco"), primeiroCodigo(e.getStatus()));
    }
}

void gravacaoForcada(const QString &caminhoBanco, bool ligada, const Credenciais &cred)
{
    const Alvo alvo = alvoDe(caminhoBanco);
    Sessao s(QStringLiteral("properties"));
    s.anexar(alvo.gerenciador, cred);
    IXpbBuilder *b = s.inicio();
    s.chamar([&](ThrowStatusWrapper *st) {
        b->insertTag(st, isc_action_svc_properties);
        b->insertString(st, isc_spb_dbname, nomeArquivo(alvo.banco).constData());
        const unsigned char modo = ligada ? isc_spb_prp_wm_sync : isc_spb_prp_wm_async;
        b->insertBytes(st, isc_spb_prp_write_mode, &modo, 1);
    });
    s.executar({});
}

bool ehAchadoDaValidacao(int codigo)
{
    return codigo == CodigoResumoValidacao || codigo == int(isc_db_corrupt) || codigo == int(isc_bad_checksum)
           || codigo == int(isc_badpagtyp) || codigo == int(isc_bug_check);
}

} // namespace kemst::servicos
