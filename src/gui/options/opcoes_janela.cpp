#include "gui/options/opcoes_janela.h"

#include "gui/comum/caixas.h"
#include "storage/configuracoes.h"
#include "storage/dmkemst.h"
#include "gui/comum/escolha_arquivos.h"
#include "storage/firebird.h"
#include "storage/interacao.h"
#include "storage/mensagens_banco.h"
#include "storage/senha_banco.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace kemst {

namespace {

enum Pagina { PaginaGeral, PaginaCopia, PaginaRede, PaginaArquivos, PaginaProxy };

QLabel *rotulo(const QString &texto, QWidget *campo, QWidget *pai)
{
    auto *l = new QLabel(texto, pai);
    l->setBuddy(campo);
    return l;
}

} // namespace

TfrmOpcoes::TfrmOpcoes(TDMKEMST *dm, QWidget *pai) : QDialog(pai), dm_(dm)
{
    setWindowTitle(QStringLiteral("Configurar"));
    setObjectName(QStringLiteral("TfrmOpcoes"));
    auto *raiz = new QVBoxLayout(this);
    auto *corpo = new QHBoxLayout;
    entradas_ = new QListWidget(this);
    entradas_->setObjectName(QStringLiteral("entradas"));
    entradas_->addItems({QStringLiteral("Geral"), QStringLiteral("Cópia de Segurança"), QStringLiteral("Configurações de Rede"),
                         QStringLiteral("Arquivos"), QStringLiteral("Proxy")});
    entradas_->setFixedWidth(170);
    entradas_->setSpacing(3);
    entradas_->installEventFilter(this);
    entradas_->viewport()->installEventFilter(this);
    corpo->addWidget(entradas_);

    auto *direita = new QVBoxLayout;
    titulo_ = new QLabel(this);
    titulo_->setObjectName(QStringLiteral("tituloPagina"));
    QFont f = titulo_->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.25);
    titulo_->setFont(f);
    titulo_->setAutoFillBackground(true);
    titulo_->setBackgroundRole(QPalette::Mid);
    titulo_->setForegroundRole(QPalette::BrightText);
    titulo_->setMargin(6);
    direita->addWidget(titulo_);
    paginas_ = new QStackedWidget(this);
    paginas_->setObjectName(QStringLiteral("paginas"));
    paginas_->addWidget(paginaGeral());
    paginas_->addWidget(paginaCopia());
    paginas_->addWidget(paginaRede());
    paginas_->addWidget(paginaArquivos());
    paginas_->addWidget(paginaProxy());
    direita->addWidget(paginas_, 1);
    corpo->addLayout(direita, 1);
    raiz->addLayout(corpo, 1);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    ok_ = new QPushButton(QStringLiteral("&OK"), this);
    ok_->setObjectName(QStringLiteral("ok"));
    cancelar_ = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelar_->setObjectName(QStringLiteral("cancelar"));
    for (QPushButton *b : {ok_, cancelar_}) {
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    raiz->addLayout(botoes);

    connect(entradas_, &QListWidget::currentRowChanged, this, [this](int k) {
        if (k < 0)
            return;
        paginas_->setCurrentIndex(k);
        titulo_->setText(entradas_->item(k)->text());
    });
    connect(ok_, &QPushButton::clicked, this, &TfrmOpcoes::confirmar);
    connect(cancelar_, &QPushButton::clicked, this, &TfrmOpcoes::reject);

    carregar();
    entradas_->setCurrentRow(0);
    resize(640, 430);
    definirJanelaAtiva(this);
}

TfrmOpcoes::~TfrmOpcoes()
{
    if (JanelaAtiva() == this)
        definirJanelaAtiva(nullptr);
}

QWidget *TfrmOpcoes::paginaGeral()
{
    auto *p = new QWidget(this);
    auto *v = new QVBoxLayout(p);
    auto *q = new QGroupBox(QStringLiteral(" Banco de Dados "), p);
    auto *g = new QGridLayout(q);
    geralTipo_ = new QLabel(q);
    geralTipo_->setObjectName(QStringLiteral("geralTipo"));
    QFont f = geralTipo_->font();
    f.setBold(true);
    geralTipo_->setFont(f);
    geralServidor_ = new QLineEdit(q);
    geralServidor_->setReadOnly(true);
    geralCaminho_ = new QLineEdit(q);
    geralCaminho_->setObjectName(QStringLiteral("geralCaminho"));
    geralCaminho_->setReadOnly(true);
    geralServidorRotulo_ = rotulo(QStringLiteral("Servidor"), geralServidor_, q);
    g->addWidget(geralTipo_, 0, 0, 1, 2);
    g->addWidget(geralServidorRotulo_, 1, 0);
    g->addWidget(geralServidor_, 1, 1);
    g->addWidget(rotulo(QStringLiteral("Caminho"), geralCaminho_, q), 2, 0);
    g->addWidget(geralCaminho_, 2, 1);
    v->addWidget(q);
    v->addStretch(1);
    return p;
}

QLineEdit *TfrmOpcoes::campoPasta(QWidget *pai, const QString &nome, const QString &textoDialogo)
{
    // the field and its button on one line; the caller places the line (the field's parent)
    auto *linha = new QWidget(pai);
    auto *h = new QHBoxLayout(linha);
    h->setContentsMargins(0, 0, 0, 0);
    auto *campo = new QLineEdit(linha);
    campo->setObjectName(QStringLiteral("caminho") + nome);
    campo->setReadOnly(true); // folders are chosen through the folder dialog only
    auto *b = new QPushButton(QStringLiteral("..."), linha);
    b->setObjectName(QStringLiteral("pasta") + nome);
    b->setFixedWidth(32);
    b->setAutoDefault(false);
    b->setToolTip(textoDialogo);
    h->addWidget(campo, 1);
    h->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, campo, textoDialogo] {
        PedidoArquivo p;
        p.tipo = PedidoArquivo::Pasta;
        p.titulo = textoDialogo;
        p.inicial = campo->text();
        const QString escolhida = escolherArquivo(this, p);
        if (!escolhida.isEmpty()) {
            QString t = QDir::toNativeSeparators(escolhida);
            if (!t.endsWith(QDir::separator()))
                t += QDir::separator();
            campo->setText(t);
        }
    });
    return campo;
}

QPushButton *TfrmOpcoes::botaoPasta(const QString &nome) const { return findChild<QPushButton *>(QStringLiteral("pasta") + nome); }

namespace {
QWidget *linhaPasta(QLineEdit *campo, QWidget *) { return campo->parentWidget(); }
} // namespace

QWidget *TfrmOpcoes::paginaCopia()
{
    auto *p = new QWidget(this);
    auto *v = new QVBoxLayout(p);
    auto *q = new QGroupBox(QStringLiteral(" Cópia de Segurança Preventiva "), p);
    auto *g = new QGridLayout(q);
    copiaSim_ = new QRadioButton(QStringLiteral("Sim"), q);
    copiaSim_->setObjectName(QStringLiteral("copiaSim"));
    copiaNao_ = new QRadioButton(QStringLiteral("Não"), q);
    copiaNao_->setObjectName(QStringLiteral("copiaNao"));
    auto *grupo = new QButtonGroup(q);
    grupo->addButton(copiaSim_);
    grupo->addButton(copiaNao_);
    auto *simNao = new QHBoxLayout;
    simNao->addWidget(copiaSim_);
    simNao->addWidget(copiaNao_);
    simNao->addStretch(1);
    g->addWidget(rotulo(QStringLiteral("Ativar Cópia Preventiva:"), copiaSim_, q), 0, 0);
    g->addLayout(simNao, 0, 1);
    quantidade_ = new QSpinBox(q);
    quantidade_->setObjectName(QStringLiteral("quantidade"));
    quantidade_->setRange(1, 99);
    quantidade_->setFixedWidth(70);
    g->addWidget(rotulo(QStringLiteral("Quantidade de cópias antigas que devem ser mantidas: "), quantidade_, q), 1, 0);
    g->addWidget(quantidade_, 1, 1, Qt::AlignLeft);
    caminhoCP_ = campoPasta(q, QStringLiteral("CP"), QStringLiteral("Escolha a pasta onde ficará a Cópia Preventiva"));
    g->addWidget(rotulo(QStringLiteral("Caminho para Cópia Preventiva"), caminhoCP_, q), 2, 0, 1, 2);
    g->addWidget(linhaPasta(caminhoCP_, q), 3, 0, 1, 2);
    v->addWidget(q);

    auto *n = new QGroupBox(QStringLiteral(" Cópia de Segurança Normal"), p);
    auto *gn = new QVBoxLayout(n);
    caminhoCS_ = campoPasta(n, QStringLiteral("CS"), QStringLiteral("Escolha a pasta onde ficará a Cópia de Segurança"));
    gn->addWidget(rotulo(QStringLiteral("Caminho padrão para Cópia de Segurança"), caminhoCS_, n));
    gn->addWidget(linhaPasta(caminhoCS_, n));
    v->addWidget(n);
    v->addStretch(1);
    return p;
}

QWidget *TfrmOpcoes::paginaRede()
{
    auto *p = new QWidget(this);
    auto *v = new QVBoxLayout(p);
    auto *q = new QGroupBox(QStringLiteral(" Tipo de Conexão "), p);
    auto *h = new QHBoxLayout(q);
    local_ = new QRadioButton(QStringLiteral("Local"), q);
    local_->setObjectName(QStringLiteral("Local"));
    remota_ = new QRadioButton(QStringLiteral("Remota"), q);
    remota_->setObjectName(QStringLiteral("Remota"));
    terminal_ = new QRadioButton(QStringLiteral("Terminal Services"), q);
    terminal_->setObjectName(QStringLiteral("Terminal"));
    for (QRadioButton *r : {local_, remota_, terminal_}) {
        h->addWidget(r);
        connect(r, &QRadioButton::toggled, this, [this, r](bool marcado) {
            if (marcado)
                escolherTipo(r->objectName(), !carregando_);
        });
    }
    h->addStretch(1);
    v->addWidget(q);

    remoto_ = new QGroupBox(QStringLiteral(" Indentificação na Rede "), p);
    remoto_->setObjectName(QStringLiteral("quadroRemoto"));
    auto *g = new QGridLayout(remoto_);
    servidor_ = new QLineEdit(remoto_);
    servidor_->setObjectName(QStringLiteral("servidor"));
    servidor_->setToolTip(QStringLiteral("Apenas o nome do servidor, sem barras (\\)"));
    caminho_ = new QLineEdit(remoto_);
    caminho_->setObjectName(QStringLiteral("caminho"));
    caminho_->setToolTip(QStringLiteral("Caminho completo apenas do Banco de Dados, incluindo o C:\\"));
    auto *banco = new QPushButton(QStringLiteral("..."), remoto_);
    banco->setObjectName(QStringLiteral("pastaBanco"));
    banco->setFixedWidth(32);
    banco->setAutoDefault(false);
    connect(banco, &QPushButton::clicked, this, [this] {
        PedidoArquivo pd;
        pd.tipo = PedidoArquivo::Abrir;
        pd.titulo = QStringLiteral("Escolha o caminho do Banco de Dados");
        pd.filtro = QStringLiteral("Arquivo de Dados (*.fdb);;Todos os arquivos (*.*)");
        pd.sufixo = QStringLiteral("fdb");
        pd.inicial = caminho_->text();
        const QString escolhido = escolherArquivo(this, pd);
        if (!escolhido.isEmpty()) {
            caminho_->setText(QDir::toNativeSeparators(escolhido));
            conexaoAlterada_ = true;
        }
    });
    g->addWidget(rotulo(QStringLiteral("Servidor"), servidor_, remoto_), 0, 0);
    g->addWidget(servidor_, 1, 0, 1, 2);
    g->addWidget(rotulo(QStringLiteral("Caminho do Banco de Dados no Servidor"), caminho_, remoto_), 2, 0);
    g->addWidget(caminho_, 3, 0);
    g->addWidget(banco, 3, 1);
    // the password of the database user on the server, kept enciphered; never shown
    senhaBanco_ = new QLineEdit(remoto_);
    senhaBanco_->setObjectName(QStringLiteral("senhaBanco"));
    senhaBanco_->setEchoMode(QLineEdit::Password);
    senhaBanco_->setToolTip(QStringLiteral("Em branco: a senha padrão da instalação"));
    g->addWidget(rotulo(QStringLiteral("Senha do Banco de Dados no Servidor"), senhaBanco_, remoto_), 4, 0);
    g->addWidget(senhaBanco_, 5, 0);
    auto *nota = new QLabel(QStringLiteral("O Firebird deve estar ativo no Servidor."), remoto_);
    testar_ = new QPushButton(QStringLiteral("&Testar Conexão"), remoto_);
    testar_->setObjectName(QStringLiteral("testar"));
    testar_->setAutoDefault(false);
    auto *rodape = new QHBoxLayout;
    rodape->addWidget(nota);
    rodape->addStretch(1);
    rodape->addWidget(testar_);
    g->addLayout(rodape, 6, 0, 1, 2);
    servidor_->installEventFilter(this);
    caminho_->installEventFilter(this);
    senhaBanco_->installEventFilter(this);
    connect(testar_, &QPushButton::clicked, this, &TfrmOpcoes::testarConexao);
    v->addWidget(remoto_);
    v->addStretch(1);
    return p;
}

QWidget *TfrmOpcoes::paginaArquivos()
{
    auto *p = new QWidget(this);
    auto *v = new QVBoxLayout(p);
    auto *ga = new QGroupBox(QStringLiteral(" Geração de Arquivos "), p);
    auto *l1 = new QVBoxLayout(ga);
    caminhoGA_ = campoPasta(ga, QStringLiteral("GA"), QStringLiteral("Escolha a pasta para a Geração de Arquivos"));
    l1->addWidget(rotulo(QStringLiteral("Caminho padrão para geração de arquivos"), caminhoGA_, ga));
    l1->addWidget(linhaPasta(caminhoGA_, ga));
    v->addWidget(ga);
    auto *ra = new QGroupBox(QStringLiteral(" Importação de Arquivos "), p);
    auto *l2 = new QVBoxLayout(ra);
    caminhoRA_ = campoPasta(ra, QStringLiteral("RA"), QStringLiteral("Escolha a pasta para a Importação de Arquivos"));
    l2->addWidget(rotulo(QStringLiteral("Caminho padrão para importação de arquivos"), caminhoRA_, ra));
    l2->addWidget(linhaPasta(caminhoRA_, ra));
    v->addWidget(ra);
    v->addStretch(1);
    return p;
}

QWidget *TfrmOpcoes::paginaProxy()
{
    auto *p = new QWidget(this);
    auto *v = new QVBoxLayout(p);
    auto *q = new QGroupBox(QStringLiteral(" Configuração do Proxy "), p);
    auto *qv = new QVBoxLayout(q);
    proxy_ = new QCheckBox(QStringLiteral("Conectar através de um servidor &Proxy"), q);
    proxy_->setObjectName(QStringLiteral("proxy"));
    qv->addWidget(proxy_);

    quadroServidorProxy_ = new QGroupBox(QStringLiteral(" Servidor "), q);
    auto *fs = new QGridLayout(quadroServidorProxy_);
    proxyServidor_ = new QLineEdit(quadroServidorProxy_);
    proxyServidor_->setObjectName(QStringLiteral("proxyServidor"));
    proxyPorta_ = new QLineEdit(quadroServidorProxy_);
    proxyPorta_->setObjectName(QStringLiteral("proxyPorta"));
    proxyPorta_->setMaxLength(5);
    caixaDigitos(proxyPorta_, 5);
    proxyPorta_->setFixedWidth(80);
    autSim_ = new QRadioButton(QStringLiteral("Sim"), quadroServidorProxy_);
    autSim_->setObjectName(QStringLiteral("autenticacaoSim"));
    autNao_ = new QRadioButton(QStringLiteral("Não"), quadroServidorProxy_);
    autNao_->setObjectName(QStringLiteral("autenticacaoNao"));
    auto *grupo = new QButtonGroup(quadroServidorProxy_);
    grupo->addButton(autSim_);
    grupo->addButton(autNao_);
    fs->addWidget(rotulo(QStringLiteral("Servidor:"), proxyServidor_, quadroServidorProxy_), 0, 0);
    fs->addWidget(proxyServidor_, 0, 1, 1, 3);
    fs->addWidget(rotulo(QStringLiteral("Porta:"), proxyPorta_, quadroServidorProxy_), 1, 0);
    fs->addWidget(proxyPorta_, 1, 1, Qt::AlignLeft);
    fs->addWidget(rotulo(QStringLiteral("Requer autenticação:"), autSim_, quadroServidorProxy_), 2, 0);
    auto *simNao = new QHBoxLayout;
    simNao->addWidget(autSim_);
    simNao->addWidget(autNao_);
    simNao->addStretch(1);
    fs->addLayout(simNao, 2, 1, 1, 3);
    fs->setColumnStretch(3, 1);
    qv->addWidget(quadroServidorProxy_);

    quadroAutenticacao_ = new QGroupBox(QStringLiteral(" Autenticação "), q);
    auto *fa = new QGridLayout(quadroAutenticacao_);
    usuario_ = new QLineEdit(quadroAutenticacao_);
    usuario_->setObjectName(QStringLiteral("proxyUsuario"));
    senha_ = new QLineEdit(quadroAutenticacao_);
    senha_->setObjectName(QStringLiteral("proxySenha"));
    senha_->setEchoMode(QLineEdit::Password);
    fa->addWidget(rotulo(QStringLiteral("Usuário:"), usuario_, quadroAutenticacao_), 0, 0);
    fa->addWidget(usuario_, 0, 1);
    fa->addWidget(rotulo(QStringLiteral("Senha:"), senha_, quadroAutenticacao_), 1, 0);
    fa->addWidget(senha_, 1, 1);
    qv->addWidget(quadroAutenticacao_);
    v->addWidget(q);
    v->addStretch(1);

    connect(proxy_, &QCheckBox::toggled, this, &TfrmOpcoes::habilitarProxy);
    connect(autSim_, &QRadioButton::toggled, this, &TfrmOpcoes::habilitarProxy);
    return p;
}

QRadioButton *TfrmOpcoes::tipo(const QString &t) const
{
    return t == u"Remota" ? remota_ : t == u"Terminal" ? terminal_ : local_;
}

void TfrmOpcoes::carregar()
{
    const Opcoes o = lerOpcoes();
    carregando_ = true;
    conexaoInicial_ = o.conexao;
    const QString t = tipoConexao(o.conexao);
    if (t == u"Remota") {
        servidor_->setText(o.servidor);
        caminho_->setText(o.caminho);
    }
    senhaBancoInicial_ = senhaBancoGravada();
    senhaBanco_->setText(senhaBancoInicial_);
    tipo(t)->setChecked(true);
    escolherTipo(t, false);
    (o.copiaAtiva ? copiaSim_ : copiaNao_)->setChecked(true);
    bool ok = false;
    const int q = o.quantidade.trimmed().toInt(&ok);
    quantidade_->setValue(ok ? std::clamp(q, 1, 99) : 5);
    caminhoCP_->setText(o.caminhoCP);
    caminhoCS_->setText(o.caminhoCS);
    caminhoGA_->setText(o.caminhoGA);
    caminhoRA_->setText(o.caminhoRA);
    proxy_->setChecked(o.proxyAtivo);
    (o.proxyAutenticacao ? autSim_ : autNao_)->setChecked(true);
    proxyServidor_->setText(o.proxyServidor);
    proxyPorta_->setText(o.proxyPorta);
    usuario_->setText(o.proxyUsuario);
    senha_->setText(o.proxySenha);
    habilitarProxy();

    // the "Geral" page: what this run is connected to
    if (t == u"Remota") {
        geralTipo_->setText(QStringLiteral("Conexão Remota"));
        geralServidor_->setText(o.servidor);
        geralCaminho_->setText(o.caminho);
    } else {
        geralTipo_->setText(t == u"Terminal" ? QStringLiteral("Acessando via Terminal Services") : QStringLiteral("Conexão Local"));
        geralCaminho_->setText(QDir::toNativeSeparators(CaminhoBanco));
    }
    geralServidorRotulo_->setVisible(t == u"Remota");
    geralServidor_->setVisible(t == u"Remota");
    carregando_ = false;
}

void TfrmOpcoes::escolherTipo(const QString &t, bool doUsuario)
{
    const bool local = t == u"Local";
    remoto_->setVisible(t == u"Remota");
    for (QWidget *w : {static_cast<QWidget *>(copiaSim_), static_cast<QWidget *>(copiaNao_),
                       static_cast<QWidget *>(quantidade_), static_cast<QWidget *>(caminhoCP_),
                       static_cast<QWidget *>(botaoPasta(QStringLiteral("CP")))})
        if (w)
            w->setEnabled(local);
    if (!doUsuario)
        return;
    conexaoAlterada_ = conexaoInicial_ != t;
    if (t == u"Remota") {
        if (conexaoAlterada_ && caminho_->text().trimmed().isEmpty())
            caminho_->setText(QDir::toNativeSeparators(CaminhoBanco));
        if (paginas_->currentIndex() == PaginaRede)
            servidor_->setFocus();
    } else if (t == u"Terminal" && conexaoAlterada_) {
        try {
            if (dm_ && dm_->conectado()) {
                dm_->commit();
                dm_->desconectar();
            }
        } catch (const banco::ErroBanco &e) {
            interacaoJanelas().erro(QStringLiteral("Erro"), textoErroBanco(e, CaminhoBanco));
        }
    }
}

void TfrmOpcoes::habilitarProxy()
{
    const bool ativo = proxy_->isChecked();
    proxyServidor_->setEnabled(ativo);
    proxyPorta_->setEnabled(ativo);
    autSim_->setEnabled(ativo);
    autNao_->setEnabled(ativo);
    const bool autenticar = ativo && autSim_->isChecked();
    usuario_->setEnabled(autenticar);
    senha_->setEnabled(autenticar);
}

QString TfrmOpcoes::tipoEscolhido() const
{
    return remota_->isChecked() ? QStringLiteral("Remota") : terminal_->isChecked() ? QStringLiteral("Terminal") : QStringLiteral("Local");
}

void TfrmOpcoes::abrirPagina(int k)
{
    entradas_->setCurrentRow(k);
}

void TfrmOpcoes::testarConexao()
{
    testar_->setText(QStringLiteral("Aguarde..."));
    testar_->repaint();
    Interacao &i = interacaoJanelas();
    bool ok = false;
    try {
        if (!dm_)
            throw banco::ErroBanco(QStringLiteral("A camada de dados não foi criada."));
        testarConexaoComSenha(servidor_->text().trimmed() + u':' + caminho_->text().trimmed(), senhaBanco_->text());
        ok = true;
    } catch (const std::exception &) {
        ok = false;
    }
    if (ok)
        i.informacao(QStringLiteral("Informação"), QStringLiteral(" Conexão estabelecida com sucesso. "));
    else
        i.erro(QStringLiteral("Erro"), QStringLiteral(" Não foi possível estabelecer conexão com o banco de dados. Verifique as "
                                                      "configurações tente novamente. "));
    testar_->setText(QStringLiteral("&Testar Conexão"));
}

void TfrmOpcoes::confirmar()
{
    Opcoes o;
    o.proxyAtivo = proxy_->isChecked();
    o.proxyServidor = proxyServidor_->text();
    o.proxyPorta = proxyPorta_->text();
    o.proxyAutenticacao = autSim_->isChecked();
    o.proxyUsuario = usuario_->text();
    o.proxySenha = senha_->text();
    Interacao &i = interacaoJanelas();
    if (!proxyCompleto(o)) {
        i.mensagem(QStringLiteral("Atenção"), QStringLiteral("Todos os campos de configuração do Proxy devem ser preenchidos."),
                   Icone::Aviso);
        abrirPagina(PaginaProxy);
        proxyServidor_->setFocus();
        return;
    }
    o.copiaAtiva = copiaSim_->isChecked();
    o.quantidade = QString::number(quantidade_->value());
    o.caminhoCP = caminhoCP_->text();
    o.caminhoCS = caminhoCS_->text();
    o.caminhoGA = caminhoGA_->text();
    o.caminhoRA = caminhoRA_->text();
    gravarOpcoes(o, &i);
    if (senhaBanco_->text() != senhaBancoInicial_)
        gravarSenhaBanco(senhaBanco_->text());
    if (conexaoAlterada_) {
        gravarConexao(tipoEscolhido(), servidor_->text(), caminho_->text(), &i);
        if (i.pergunta(QStringLiteral("Confirmação"),
                       QStringLiteral("Para que as configurações de conexão sejam ativadas é necessário fechar o programa e "
                                      "executá-lo novamente.\r\rFechar o programa?"),
                       Icone::Pergunta)) {
            try {
                if (dm_ && dm_->conectado()) {
                    dm_->commit();
                    dm_->desconectar();
                }
            } catch (const banco::ErroBanco &e) {
                i.erro(QStringLiteral("Erro"), textoErroBanco(e, CaminhoBanco));
            }
            fecharPrograma_ = true;
        }
    }
    accept();
}

bool TfrmOpcoes::eventFilter(QObject *obj, QEvent *ev)
{
    // a key typed into the remote server, path or password (Enter aside) changes the connection
    if ((obj == servidor_ || obj == caminho_ || obj == senhaBanco_) && ev->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(ev)->key();
        if (k != Qt::Key_Return && k != Qt::Key_Enter && !static_cast<QLineEdit *>(obj)->isReadOnly())
            conexaoAlterada_ = true;
    }
    // the mouse wheel over the list moves its selection
    if ((obj == entradas_ || obj == entradas_->viewport()) && ev->type() == QEvent::Wheel) {
        const int d = static_cast<QWheelEvent *>(ev)->angleDelta().y();
        const int k = std::clamp(entradas_->currentRow() + (d < 0 ? 1 : d > 0 ? -1 : 0), 0, entradas_->count() - 1);
        entradas_->setCurrentRow(k);
        return true;
    }
    return QDialog::eventFilter(obj, ev);
}

void TfrmOpcoes::keyPressEvent(QKeyEvent *ev)
{
    // Enter moves to the next field; on a button it presses it
    if (ev->key() == Qt::Key_Return || ev->key() == Qt::Key_Enter) {
        if (auto *b = qobject_cast<QPushButton *>(focusWidget()))
            b->click();
        else
            focusNextChild();
        return;
    }
    QDialog::keyPressEvent(ev);
}

void abrirOpcoes(TDMKEMST *dm, QWidget *principal)
{
    mensagemStatus(QStringLiteral(" Aguarde..."));
    bool fechar = false;
    {
        TfrmOpcoes d(dm, principal);
        mensagemStatus(QString());
        exibirModal(d);
        fechar = d.fecharPrograma();
    }
    if (fechar && principal)
        QTimer::singleShot(0, principal, [principal] { principal->close(); });
}

} // namespace kemst
