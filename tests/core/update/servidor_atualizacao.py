#!/usr/bin/env python3
"""Loopback servers for the update tests (standard library only).

  servidor_atualizacao.py certificados PASTA
      a test certificate authority (ac.pem) and a server certificate for 127.0.0.1
      signed by it (servidor.pem, servidor.key), made with the openssl command.
  servidor_atualizacao.py https RAIZ CERTIFICADO CHAVE
      HTTPS on 127.0.0.1, a free port. GET /caminho answers the file RAIZ/caminho;
      RAIZ/caminho.status ("407 Texto") answers that status instead; RAIZ/caminho.infinito
      (a pause in seconds) answers 200 and a body without end, 64 KiB after each pause,
      until the client goes away; a missing file is 404. Every request is appended to RAIZ/_pedidos.log (time, path, query,
      headers).
  servidor_atualizacao.py proxy USUARIO:SENHA|- REGISTRO
      HTTP proxy on 127.0.0.1 that only tunnels (CONNECT) to 127.0.0.1, with Basic
      authentication when credentials are given; each CONNECT is logged to REGISTRO.

Servers print "PORTA n" when ready and run until they are ended by their PID.
"""
import base64
import http.server
import json
import os
import select
import socket
import socketserver
import ssl
import subprocess
import sys
import time
import urllib.parse


def certificados(pasta):
    os.makedirs(pasta, exist_ok=True)

    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, cwd=pasta,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *ec, "-keyout", "ac.key", "-out", "ac.pem", "-days", "2",
            "-subj", "/CN=AC de teste KEM-ST",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", *ec, "-keyout", "servidor.key", "-out", "servidor.csr", "-subj", "/CN=127.0.0.1")
    with open(os.path.join(pasta, "ext.cnf"), "w") as f:
        f.write("basicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n"
                "extendedKeyUsage=serverAuth\nkeyUsage=digitalSignature\n")
    openssl("x509", "-req", "-in", "servidor.csr", "-CA", "ac.pem", "-CAkey", "ac.key",
            "-CAcreateserial", "-out", "servidor.pem", "-days", "2", "-extfile", "ext.cnf")


def anunciar(porta):
    print("PORTA", porta, flush=True)


def https(raiz, certificado, chave):
    class Atendente(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            with open(os.path.join(raiz, "_pedidos.log"), "a") as f:
                f.write(json.dumps({"instante": time.time(), "caminho": url.path, "consulta": url.query,
                                    "cabecalhos": dict(self.headers.items())}) + "\n")
            arquivo = os.path.normpath(os.path.join(raiz, url.path.lstrip("/")))
            if not arquivo.startswith(os.path.abspath(raiz) + os.sep):
                self.send_error(403)
                return
            if os.path.isfile(arquivo + ".infinito"):
                with open(arquivo + ".infinito") as f:
                    pausa = float(f.read().strip() or "0")
                self.send_response(200, "OK")
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Connection", "close")
                self.end_headers()
                bloco = b"\0" * 65536
                try:
                    while True:
                        self.wfile.write(bloco)
                        if pausa:
                            time.sleep(pausa)
                except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
                    pass
                self.close_connection = True
                return
            if os.path.isfile(arquivo + ".status"):
                with open(arquivo + ".status") as f:
                    codigo, _, texto = f.read().strip().partition(" ")
                corpo = b"recusado"
                self.send_response(int(codigo), texto)
            elif os.path.isfile(arquivo):
                with open(arquivo, "rb") as f:
                    corpo = f.read()
                self.send_response(200, "OK")
            else:
                corpo = b"nao encontrado"
                self.send_response(404, "Not Found")
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(corpo)))
            self.send_header("Set-Cookie", "sessao=1; Path=/")
            self.end_headers()
            self.wfile.write(corpo)

    contexto = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    contexto.load_cert_chain(certificado, chave)
    servidor = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Atendente)
    servidor.socket = contexto.wrap_socket(servidor.socket, server_side=True)
    anunciar(servidor.server_address[1])
    servidor.serve_forever()


def proxy(credenciais, registro):
    esperado = None if credenciais == "-" else "Basic " + base64.b64encode(credenciais.encode()).decode()

    class Tunel(socketserver.BaseRequestHandler):
        def handle(self):
            conexao = self.request
            arquivo = conexao.makefile("rb")
            while True:
                linha = arquivo.readline().decode("latin-1").strip()
                if not linha:
                    return
                cabecalhos = {}
                while True:
                    h = arquivo.readline().decode("latin-1").strip()
                    if not h:
                        break
                    nome, _, valor = h.partition(":")
                    cabecalhos[nome.strip().lower()] = valor.strip()
                metodo, alvo, _ = (linha.split(" ") + ["", ""])[:3]
                autorizado = esperado is None or cabecalhos.get("proxy-authorization") == esperado
                with open(registro, "a") as f:
                    f.write("%s %s %s\n" % (metodo, alvo, "autorizado" if autorizado else "recusado"))
                if not autorizado:
                    conexao.sendall(b"HTTP/1.1 407 Proxy Authentication Required\r\n"
                                    b"Proxy-Authenticate: Basic realm=\"teste\"\r\n"
                                    b"Content-Length: 0\r\n\r\n")
                    continue
                host, _, porta = alvo.rpartition(":")
                if metodo != "CONNECT" or host != "127.0.0.1":
                    conexao.sendall(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")
                    return
                destino = socket.create_connection((host, int(porta)))
                conexao.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
                pares = {conexao: destino, destino: conexao}
                try:
                    while True:
                        prontos, _, _ = select.select(list(pares), [], [], 30)
                        if not prontos:
                            return
                        for s in prontos:
                            dados = s.recv(65536)
                            if not dados:
                                return
                            pares[s].sendall(dados)
                finally:
                    destino.close()

    class Servidor(socketserver.ThreadingTCPServer):
        daemon_threads = True
        allow_reuse_address = True

    servidor = Servidor(("127.0.0.1", 0), Tunel)
    anunciar(servidor.server_address[1])
    servidor.serve_forever()


if __name__ == "__main__":
    modo = sys.argv[1]
    if modo == "certificados":
        certificados(sys.argv[2])
    elif modo == "https":
        https(*sys.argv[2:5])
    elif modo == "proxy":
        proxy(*sys.argv[2:4])
    else:
        sys.exit("modo desconhecido: " + modo)
