#pragma once
// The annex windows of the current declaration: Annexes I and II (returned goods and
// reimbursements, one window for both), Annex III (transfers) and the EC 87/15 annex.
// Lines are typed in a grid, checked and written by the core in the editor's transaction.
#include <QDialog>
#include <QTableWidget>
#include <QVariant>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kemst {

class DeclaracaoAtual;
class Interacao;
class JanelaAnexo;

// A grid of an annex window; its keys are the window's (Enter/Tab move on, lines come
// only from "&Novo").
class GradeAnexo : public QTableWidget {
    Q_OBJECT
public:
    GradeAnexo(JanelaAnexo &janela, int primeiraColuna, QWidget *pai);
    int primeiraColuna() const { return primeira_; }
    // Writes (or drops) what the open cell editor holds and closes it.
    void fecharEditor(bool gravar);
    // Opens the current cell for typing (when not yet open).
    void abrirCelula();

protected:
    void keyPressEvent(QKeyEvent *ev) override;
    void focusInEvent(QFocusEvent *ev) override;
    void mousePressEvent(QMouseEvent *ev) override;
    bool edit(const QModelIndex &indice, EditTrigger gatilho, QEvent *ev) override;

private:
    JanelaAnexo &janela_;
    int primeira_;
};

class JanelaAnexo : public QDialog {
    Q_OBJECT
public:
    enum class TipoColuna { Texto, Numero, Data, Valor };
    struct Coluna {
        QString titulo;
        TipoColuna tipo;
        int maximo;
        int largura;
    };

    // Whole-window column index (the EC 87/15 window has two grids).
    int colunas() const { return int(colunas_.size()); }
    const Coluna &coluna(int c) const { return colunas_[c]; }
    int linhas() const;
    QString texto(int linha, int coluna) const;
    void definirTexto(int linha, int coluna, const QString &t);
    // Cursor: the line and column in focus.
    int linhaAtual() const;
    int colunaAtual() const;
    void irPara(int linha, int coluna);
    GradeAnexo *grade(int k = 0) const { return grades_[k]; }

    bool emDigitacao() const { return linhaEdicao_ >= 0; }
    bool linhaNova() const { return nova_; }
    QPushButton *botao(const QString &nome) const;
    QLineEdit *total(int k = 0) const { return totais_.value(k); }

    // Commands.
    void btnNovoClick();
    void btbtnSalvarClick();
    void btnCancelarClick();
    void btBtnExcluirClick();

    // Keys of the grid: next (+1) or previous (-1) column.
    void mover(int passo);
    void entrarNaGrade();
    // A click on a line of a grid while none is being typed: that line is changed.
    void entrarNaLinha(int linha);
    // A click on a line's number: that line selected whole, nothing opened for typing.
    void selecionarLinhaInteira(int linha);
    // Starts on the line of that registration ("Inscrição Estadual"), selected whole;
    // nothing when no line has it.
    void posicionarNaInscricao(const QString &inscricao);
    bool sincronizando() const { return sincronizando_; }
    Interacao &interacao();
    bool recusaCaractere(int coluna, const QString &texto) const;
    // After a cell was typed (the invoice number is normalised here).
    virtual void celulaDigitada(int, int) {}

protected:
    JanelaAnexo(DeclaracaoAtual &atual, const QString &titulo, const QString &grupo, QWidget *pai);
    void montar(const QVector<Coluna> &colunas, const QVector<int> &divisoes, const QStringList &rotulosTotais);

    // Lines of the annex, as identity + cell texts.
    struct Linha {
        QVariant identidade;
        QStringList celulas;
    };
    virtual QVector<Linha> lerLinhas() = 0;
    // Checks and writes the line; returns the column at fault.
    virtual std::optional<int> salvar(int linha, const QVariant &identidade, bool nova) = 0;
    virtual void excluir(const QVariant &identidade, bool haLinha) = 0;
    virtual void mostrarTotais() = 0;
    // The first column the cursor goes to on a new line.
    virtual int colunaInicialNova() const { return 0; }
    virtual void preencherNova(int) {}
    virtual void cursorEntrou(int, int) {}

    void recarregar();
    void atualizarBotoes();
    void iniciarEdicao(int linha, bool nova);
    // Puts the cursor of every grid on the line without opening a cell.
    void posicionar(int linha);
    // Amount cells of the line that cannot be read; true when one was refused.
    bool recusarValorIlegivel(int linha);
    std::pair<int, int> local(int coluna) const;

    DeclaracaoAtual &atual_;
    QVector<Coluna> colunas_;
    QVector<GradeAnexo *> grades_;
    QVector<QVariant> identidades_;
    QVector<QLineEdit *> totais_;
    QMap<QString, QPushButton *> botoes_;
    int linhaEdicao_ = -1;
    bool nova_ = false;
    bool sincronizando_ = false;
};

class TfrmKemAnxI1 : public JanelaAnexo {
    Q_OBJECT
public:
    // anexo: 1 (returned goods) or 2 (reimbursements).
    TfrmKemAnxI1(DeclaracaoAtual &atual, int anexo, QWidget *pai = nullptr);
    int anexo() const { return anexo_; }
    void celulaDigitada(int linha, int coluna) override;

protected:
    QVector<Linha> lerLinhas() override;
    std::optional<int> salvar(int linha, const QVariant &identidade, bool nova) override;
    void excluir(const QVariant &identidade, bool haLinha) override;
    void mostrarTotais() override;
    void cursorEntrou(int linha, int coluna) override;

private:
    int anexo_;
};

class TfrmKemAnxI3 : public JanelaAnexo {
    Q_OBJECT
public:
    explicit TfrmKemAnxI3(DeclaracaoAtual &atual, QWidget *pai = nullptr);

protected:
    QVector<Linha> lerLinhas() override;
    std::optional<int> salvar(int linha, const QVariant &identidade, bool nova) override;
    void excluir(const QVariant &identidade, bool haLinha) override;
    void mostrarTotais() override;
};

class TfrmKemKemI3;

class TfrmKemAnxEC87 : public JanelaAnexo {
    Q_OBJECT
public:
    TfrmKemAnxEC87(DeclaracaoAtual &atual, QWidget *pai = nullptr);

protected:
    QVector<Linha> lerLinhas() override;
    std::optional<int> salvar(int linha, const QVariant &identidade, bool nova) override;
    void excluir(const QVariant &identidade, bool haLinha) override;
    void mostrarTotais() override;
    int colunaInicialNova() const override;
    void preencherNova(int linha) override;

private:
    TfrmKemKemI3 *editor_;
    bool datasDaLinhaAtual_ = false;
};

} // namespace kemst
