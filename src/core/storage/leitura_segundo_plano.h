#pragma once
// Reading a long list beside the user: a worker thread on its own attachment, in a short
// read-only read-committed transaction, hands the rows over to the thread that asked for
// them in batches as they arrive. The first screen shows at once and the window never
// waits for the last row; nothing stays attached or in a transaction once the rows are in.
#include "storage/firebird.h"

#include <QObject>
#include <QVector>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace kemst {

namespace leitura {

// What one reading shares with its worker thread, whatever the row type.
struct Estado {
    std::mutex mutex;
    std::condition_variable fim;
    bool terminou = false; // the worker let go of its attachment
    bool avisoPendente = false; // a notification is on its way to the receiver
    std::atomic<bool> cancelada{false};
    bool encerrada = false; // ended by encerrarTodas(): its owner is told
    std::optional<banco::ErroBanco> erro;
    Firebird::IAttachment *anexo = nullptr; // while attached, so that cancelar() reaches it

    // Stops the reading: no more rows, and the statement running is cancelled.
    void cancelar();
    // Waits until the worker ended; ms < 0 waits as long as it takes.
    bool esperar(int ms);
};

// Makes a reading known before its worker starts, so that encerrarTodas() reaches it.
void registrar(const std::shared_ptr<Estado> &e);

// The worker's whole life (of a registered reading): attaches with p, reads in a read-only transaction through ler,
// commits, detaches, says it ended (and calls avisar), whatever happened in between.
void executar(const std::shared_ptr<Estado> &e, const banco::ParametrosConexao &p,
              const std::function<void(banco::Conexao &)> &ler, const std::function<void()> &avisar);

// Ends every reading of the process and waits for their workers: the data module calls it
// before it lets go of the database, so that no attachment of a list outlives its own.
void encerrarTodas();

// How long a list waits for its reading before it shows the rows as they come, in ms
// (< 0: until the last row, as the window tests want).
int esperaSincrona();
void definirEsperaSincrona(int ms);

} // namespace leitura

template <typename T>
class LeitorLista {
public:
    // Reads the rows in order and hands each one to entregar, which says false when the
    // reading was given up.
    using Consulta = std::function<void(banco::Conexao &, const std::function<bool(T &&)> &entregar)>;

    // Called in the thread that made the reader: the next rows of the reading in order,
    // completa on the last batch; or the failure of the reading (no rows after it).
    std::function<void(QVector<T> linhas, bool completa)> aoReceber;
    std::function<void(const banco::ErroBanco &erro)> aoFalhar;

    LeitorLista() : receptor_(std::make_unique<QObject>()), canal_(std::make_shared<Canal>())
    {
        canal_->receptor = receptor_.get();
    }
    ~LeitorLista()
    {
        cancelar();
        std::lock_guard<std::mutex> t(canal_->mutex);
        canal_->receptor = nullptr;
    }
    LeitorLista(const LeitorLista &) = delete;
    LeitorLista &operator=(const LeitorLista &) = delete;

    bool lendo() const { return atual_ != nullptr; }

    // Gives up the reading in progress (if any) and starts another.
    void iniciar(const banco::ParametrosConexao &p, Consulta consulta)
    {
        cancelar();
        auto lote = std::make_shared<Lote>();
        atual_ = lote;
        std::weak_ptr<Lote> fraco = lote;
        // (the worker may outlive the reader: it posts only while the reader exists)
        auto avisar = [this, canal = canal_, fraco] {
            std::lock_guard<std::mutex> t(canal->mutex);
            if (canal->receptor)
                QMetaObject::invokeMethod(
                    canal->receptor,
                    [this, fraco] {
                        if (auto l = fraco.lock())
                            entregar(l);
                    },
                    Qt::QueuedConnection);
        };
        // the worker is not waited for: a reading given up ends on its own (the data
        // module waits for every one before it lets go of the database)
        leitura::registrar(lote);
        std::thread([lote, p, consulta = std::move(consulta), avisar] {
            leitura::executar(
                lote, p,
                [&](banco::Conexao &con) {
                    QVector<T> local;
                    std::chrono::steady_clock::time_point ultimo = std::chrono::steady_clock::now();
                    bool primeiro = true;
                    auto passar = [&] {
                        bool avisarAgora = false;
                        {
                            std::lock_guard<std::mutex> t(lote->mutex);
                            if (lote->pendentes.isEmpty())
                                lote->pendentes.swap(local);
                            else
                                lote->pendentes.append(std::move(local));
                            avisarAgora = !lote->avisoPendente;
                            lote->avisoPendente = true;
                        }
                        local.clear();
                        if (avisarAgora)
                            avisar();
                        ultimo = std::chrono::steady_clock::now();
                        primeiro = false;
                    };
                    consulta(con, [&](T &&x) {
                        if (lote->cancelada)
                            return false;
                        local.push_back(std::move(x));
                        // the first screen at once; then a batch now and then
                        if (primeiro ? local.size() >= PrimeiroLote
                                     : (local.size() % 256 == 0
                                        && std::chrono::steady_clock::now() - ultimo >= std::chrono::milliseconds(40)))
                            passar();
                        return true;
                    });
                    if (!local.isEmpty() && !lote->cancelada) {
                        std::lock_guard<std::mutex> t(lote->mutex);
                        lote->pendentes.append(std::move(local));
                    }
                },
                avisar);
        }).detach();
    }

    // Gives up the reading in progress: its rows are dropped and its statement cancelled.
    void cancelar()
    {
        if (atual_) {
            atual_->cancelar();
            atual_.reset();
        }
    }

    // Waits up to ms (< 0: as long as it takes) for the reading to end; when it ended,
    // hands everything over now and says true.
    bool esperar(int ms)
    {
        std::shared_ptr<Lote> l = atual_;
        if (!l)
            return true;
        if (!l->esperar(ms))
            return false;
        entregar(l);
        return true;
    }

    static constexpr int PrimeiroLote = 200;

private:
    struct Lote : leitura::Estado {
        QVector<T> pendentes;
    };

    void entregar(const std::shared_ptr<Lote> &l)
    {
        if (l != atual_)
            return; // a reading given up
        QVector<T> linhas;
        bool fim = false;
        std::optional<banco::ErroBanco> erro;
        {
            std::lock_guard<std::mutex> t(l->mutex);
            linhas.swap(l->pendentes);
            l->avisoPendente = false;
            fim = l->terminou;
            erro = l->erro;
        }
        if (fim)
            atual_.reset();
        // called from the event loop: nothing may escape from here
        try {
            if (erro) {
                if (aoFalhar)
                    aoFalhar(*erro);
            } else if (aoReceber && (fim || !linhas.isEmpty())) {
                aoReceber(std::move(linhas), fim);
            }
        } catch (const banco::ErroBanco &e) {
            if (aoFalhar)
                aoFalhar(e);
        } catch (const std::exception &e) {
            if (aoFalhar)
                aoFalhar(banco::ErroBanco(QString::fromUtf8(e.what())));
        }
    }

    struct Canal {
        std::mutex mutex;
        QObject *receptor = nullptr;
    };
    std::unique_ptr<QObject> receptor_;
    std::shared_ptr<Canal> canal_;
    std::shared_ptr<Lote> atual_;
};

} // namespace kemst
