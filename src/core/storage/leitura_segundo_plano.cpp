/*
 * Runs the worker of a background reading and keeps a process-wide set of readings in progress so
 * they can all be ended together. executar attaches, reads in a read-only transaction, commits and
 * detaches, then stores the error, leaves the set, sets terminou, notifies waiters and calls
 * avisar. cancelar and encerrarTodas reach a running worker through the attachment it publishes
 * under Estado::mutex. registrar must come before the worker starts, or encerrarTodas cannot see
 * that reading.
 */
#include "storage/leitura_segundo_plano.h"

#include <firebird/Interface.h>

#include <set>

namespace kemst::leitura {

namespace {

std::mutex g_mutexLeituras;
std::set<std::shared_ptr<Estado>> &leiturasEmCurso()
{
    // The shared_ptr keeps each Estado alive until its worker erases it; access goes through
    // g_mutexLeituras.
    static std::set<std::shared_ptr<Estado>> s;
    return s;
}

std::atomic<int> g_esperaSincrona{50};

} // namespace

void Estado::cancelar()
{
    std::lock_guard<std::mutex> t(mutex);
    cancelada = true;
    if (anexo) {
        Firebird::CheckStatusWrapper st(Firebird::fb_get_master_interface()->getStatus());
        anexo->cancelOperation(&st, fb_cancel_raise);
        st.dispose();
    }
}

bool Estado::esperar(int ms)
{
    std::unique_lock<std::mutex> t(mutex);
    // A negative ms waits with no limit, as encerrarTodas needs.
    if (ms < 0) {
        fim.wait(t, [this] { return terminou; });
        return true;
    }
    return fim.wait_for(t, std::chrono::milliseconds(ms), [this] { return terminou; });
}

void executar(const std::shared_ptr<Estado> &e, const banco::ParametrosConexao &p,
              const std::function<void(banco::Conexao &)> &ler, const std::function<void()> &avisar)
{
    banco::Conexao con;
    std::optional<banco::ErroBanco> erro;
    try {
        if (!e->cancelada) {
            con.conectar(p);
            bool seguir = false;
            {
                // The check and the publishing share one lock: a cancel during conectar is seen
                // here, and a later one finds anexo.
                std::lock_guard<std::mutex> t(e->mutex);
                seguir = !e->cancelada;
                if (seguir)
                    e->anexo = con.attachment();
            }
            if (seguir) {
                con.iniciarTransacaoLeitura();
                ler(con);
                con.commit();
            }
        }
    } catch (const banco::ErroBanco &x) {
        erro = x;
    } catch (const std::exception &x) {
        erro = banco::ErroBanco(QString::fromUtf8(x.what()));
    }
    {
        // anexo is cleared before desconectar, so cancelar never touches an attachment being
        // released.
        std::lock_guard<std::mutex> t(e->mutex);
        e->anexo = nullptr;
    }
    try {
        con.desconectar(); // (rolls back what a failure left open)
    } catch (const banco::ErroBanco &x) {
        if (!erro)
            erro = x;
    }
    {
        std::lock_guard<std::mutex> t(e->mutex);
        // encerrarTodas sets both flags, so encerrada is tested first; a plain cancel reports no
        // error.
        if (e->encerrada)
            e->erro = banco::ErroBanco(QStringLiteral("A leitura da lista foi interrompida: a conexão com o Banco de Dados "
                                                      "foi fechada."));
        else if (!e->cancelada)
            e->erro = erro;
    }
    {
        std::lock_guard<std::mutex> t(g_mutexLeituras);
        leiturasEmCurso().erase(e);
    }
    {
        // terminou is set last, so a waiter sees the final error and rows.
        std::lock_guard<std::mutex> t(e->mutex);
        e->terminou = true;
    }
    e->fim.notify_all();
    // (a reading its owner gave up is no longer awaited: the notice is then ignored)
    avisar();
}

void registrar(const std::shared_ptr<Estado> &e)
{
    std::lock_guard<std::mutex> t(g_mutexLeituras);
    leiturasEmCurso().insert(e);
}

void encerrarTodas()
{
    std::set<std::shared_ptr<Estado>> copia;
    {
        // Waiting happens outside the registry lock, because each worker takes it to erase itself.
        std::lock_guard<std::mutex> t(g_mutexLeituras);
        copia = leiturasEmCurso();
    }
    for (const auto &e : copia) {
        {
            std::lock_guard<std::mutex> t(e->mutex);
            e->encerrada = true;
        }
        e->cancelar();
    }
    for (const auto &e : copia)
        e->esperar(-1);
}

int esperaSincrona() { return g_esperaSincrona; }
void definirEsperaSincrona(int ms) { g_esperaSincrona = ms; }

} // namespace kemst::leitura
