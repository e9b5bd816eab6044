#!/usr/bin/env python3
"""Web-service test server for the dialer.

Implements the service's scripts over plain HTTP GET with an SQLite database:
  contact.php        con=checkres (acc, resid) and con=getbalance (acc)
  contact_phone.php  con=get, getgro, add, upd, del, addgro, updgro, delgro
  call_r_insert.php  one call record per request
  user_calllog.php   a small HTML page of an account's call records (accnumber)
Every request is logged on the standard error stream (and to --log when given).

A demo account is seeded: account 1001, reseller id 88, balance 12.50, with the
groups "Friends" and "Work" and one contact; accounts 1002 and 1003 exist too, so
that they can be added as contacts. --demo adds two contacts in "Work" that call the
IAX2 test server's echo (600) and tone (601) numbers.

Fault modes, for tests (--fault at start, or GET /_test/fault?mode=...&seconds=...
at run time; mode=none ends them):
  pieces   the reply goes out a few bytes at a time with pauses between the pieces
  error    an HTML error page with status 500 in place of the reply
  long     the reply followed by filler, several kilobytes in all
  silent   no answer at all for --fault-seconds (default 5), then the normal reply
  cacheable  the normal reply, marked as one a client may keep for an hour
  reply    the text given as text=... in place of the reply
  gone     status 503 and nothing done, as a service that is down: the port stays this
           server's meanwhile, where a restart could lose it to another program
With op=NAME a fault applies only to that operation (con=NAME), other requests are
answered as usual.

Test helpers (GET):
  /_test/set?acc=A&group=G&...&contact=nick,buddyacc,group,pstn1,pstn2,pstn3,deftel&...
      replaces the account's groups and contacts, in the order given
  /_test/dump?acc=A   the account's groups and contacts, one per line:
      "group:NAME" and "contact:nick,buddyacc,group,pstn1,pstn2,pstn3,deftel,id"
  /_test/requests     the contact_phone.php requests so far, one query per line
      (clear=1 forgets them)

Run:  python3 tools/web_server/web_server.py --port 7878
Tests start it with --port 0 --port-file FILE: the chosen port is written to FILE,
and the server stops by itself once FILE is removed.
"""

import argparse
import html
import os
import sqlite3
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

SEPARATORS = set(",|;")
FAULT_MODES = ("none", "pieces", "error", "long", "silent", "cacheable", "reply", "gone")

SCHEMA = """
CREATE TABLE IF NOT EXISTS accounts (
    acc TEXT PRIMARY KEY, resid TEXT NOT NULL, balance TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS groups (
    id INTEGER PRIMARY KEY, acc TEXT NOT NULL, name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS contacts (
    id INTEGER PRIMARY KEY, acc TEXT NOT NULL, nick TEXT NOT NULL, buddyacc TEXT NOT NULL,
    groupname TEXT NOT NULL, pstn1 TEXT NOT NULL, pstn2 TEXT NOT NULL, pstn3 TEXT NOT NULL,
    deftel TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS calls (
    id INTEGER PRIMARY KEY, accnumber TEXT NOT NULL, callednumber TEXT NOT NULL,
    starttime INTEGER NOT NULL, endtime INTEGER NOT NULL, callduration TEXT NOT NULL,
    resellercost TEXT NOT NULL);
"""

DEMO_ACCOUNT = "1001"


class Service:
    """The service's data and its operations; every reply is the text the dialer reads."""

    def __init__(self, path, demo=False):
        self.lock = threading.Lock()
        self.db = sqlite3.connect(path, check_same_thread=False)
        self.db.executescript(SCHEMA)
        self.requests = []
        self.seed()
        if demo:
            self.seed_demo()

    def seed(self):
        with self.lock, self.db:
            for acc, resid, balance in (("1001", "88", "12.50"), ("1002", "88", "3.00"),
                                        ("1003", "88", "0.00")):
                self.db.execute("INSERT OR IGNORE INTO accounts VALUES (?, ?, ?)",
                                (acc, resid, balance))
            if self.db.execute("SELECT COUNT(*) FROM groups WHERE acc = ?",
                               (DEMO_ACCOUNT,)).fetchone()[0] == 0:
                for name in ("Friends", "Work"):
                    self.db.execute("INSERT INTO groups (acc, name) VALUES (?, ?)",
                                    (DEMO_ACCOUNT, name))
                self.db.execute(
                    "INSERT INTO contacts (acc, nick, buddyacc, groupname, pstn1, pstn2, pstn3,"
                    " deftel) VALUES (?, 'Ann', '1002', 'Friends', '5550101', '', '', '1')",
                    (DEMO_ACCOUNT,))

    def seed_demo(self):
        with self.lock, self.db:
            for nick, number in (("Echo", "600"), ("Tone", "601")):
                if not self.db.execute("SELECT 1 FROM contacts WHERE acc = ? AND nick = ?",
                                       (DEMO_ACCOUNT, nick)).fetchone():
                    self.db.execute(
                        "INSERT INTO contacts (acc, nick, buddyacc, groupname, pstn1, pstn2,"
                        " pstn3, deftel) VALUES (?, ?, '', 'Work', '', ?, '', '2')",
                        (DEMO_ACCOUNT, nick, number))

    # Test helpers
    def set_lists(self, acc, groups, contacts):
        """Replaces the account's groups and contacts (each a list of seven fields)."""
        with self.lock, self.db:
            self.db.execute("DELETE FROM groups WHERE acc = ?", (acc,))
            self.db.execute("DELETE FROM contacts WHERE acc = ?", (acc,))
            # Names may repeat here, as a service's list might.
            for name in groups:
                self.db.execute("INSERT INTO groups (acc, name) VALUES (?, ?)", (acc, name))
            for fields in contacts:
                fields = (fields + [""] * 7)[:7]
                self.db.execute(
                    "INSERT INTO contacts (acc, nick, buddyacc, groupname, pstn1, pstn2, pstn3,"
                    " deftel) VALUES (?, ?, ?, ?, ?, ?, ?, ?)", [acc] + fields)

    def dump(self, acc):
        with self.lock:
            lines = ["group:" + r[0] for r in self.db.execute(
                "SELECT name FROM groups WHERE acc = ? ORDER BY id", (acc,))]
            lines += ["contact:" + ",".join(str(v) for v in r) for r in self.db.execute(
                "SELECT nick, buddyacc, groupname, pstn1, pstn2, pstn3, deftel, id FROM contacts"
                " WHERE acc = ? ORDER BY id", (acc,))]
        return "".join(line + "\n" for line in lines)

    def group_exists(self, acc, name):
        return self.db.execute("SELECT 1 FROM groups WHERE acc = ? AND name = ?",
                               (acc, name)).fetchone() is not None

    def account_exists(self, acc):
        return self.db.execute("SELECT 1 FROM accounts WHERE acc = ?", (acc,)).fetchone() is not None

    # contact.php
    def checkres(self, q):
        row = self.db.execute("SELECT resid FROM accounts WHERE acc = ?", (q("acc"),)).fetchone()
        return "1" if row is not None and row[0] == q("resid") else "0"

    def getbalance(self, q):
        row = self.db.execute("SELECT balance FROM accounts WHERE acc = ?", (q("acc"),)).fetchone()
        return row[0] if row is not None else "0"

    # contact_phone.php
    def get(self, q):
        rows = self.db.execute(
            "SELECT nick, buddyacc, groupname, pstn1, pstn2, pstn3, deftel, id FROM contacts"
            " WHERE acc = ? ORDER BY id", (q("acc"),)).fetchall()
        if not rows:
            return "0"
        return "1|" + "|".join(",".join(str(v) for v in row) for row in rows) + ";"

    def getgro(self, q):
        rows = self.db.execute("SELECT name FROM groups WHERE acc = ? ORDER BY id",
                               (q("acc"),)).fetchall()
        if not rows:
            return "0"
        return "1|" + ",".join(r[0] for r in rows) + ";"

    CONTACT_FIELDS = ("nick", "buddyacc", "groupname", "pstn1", "pstn2", "pstn3", "deftel")

    def contact_values(self, q):
        values = [q(name) for name in self.CONTACT_FIELDS]
        # A separator inside a field would break the list replies.
        if any(SEPARATORS & set(v) for v in values) or not values[0] or values[6] not in (
                "0", "1", "2", "3"):
            return None
        return values

    def add(self, q):
        values = self.contact_values(q)
        if values is None or not self.account_exists(q("acc")):
            return "0"
        if not self.account_exists(values[1]):
            return "2"
        if self.db.execute("SELECT 1 FROM contacts WHERE acc = ? AND buddyacc = ?",
                           (q("acc"), values[1])).fetchone():
            return "3"
        self.db.execute(
            "INSERT INTO contacts (acc, nick, buddyacc, groupname, pstn1, pstn2, pstn3, deftel)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?)", [q("acc")] + values)
        return "1"

    def upd(self, q):
        values = self.contact_values(q)
        if values is None:
            return "0"
        cur = self.db.execute(
            "UPDATE contacts SET nick = ?, buddyacc = ?, groupname = ?, pstn1 = ?, pstn2 = ?,"
            " pstn3 = ?, deftel = ? WHERE id = ? AND acc = ?",
            values + [q("usrconid"), q("acc")])
        return "1" if cur.rowcount == 1 else "0"

    def delete(self, q):
        cur = self.db.execute("DELETE FROM contacts WHERE id = ? AND acc = ?",
                              (q("usrconid"), q("acc")))
        return "1" if cur.rowcount == 1 else "0"

    def addgro(self, q):
        name = q("groupname")
        if not name or SEPARATORS & set(name) or not self.account_exists(q("acc")):
            return "0"
        if self.group_exists(q("acc"), name):
            return "0"
        self.db.execute("INSERT INTO groups (acc, name) VALUES (?, ?)", (q("acc"), name))
        return "1"

    def updgro(self, q):
        old, new = q("groupname"), q("upgroupname")
        if not new or SEPARATORS & set(new):
            return "0"
        if self.group_exists(q("acc"), new):
            return "0"
        cur = self.db.execute("UPDATE groups SET name = ? WHERE acc = ? AND name = ?",
                              (new, q("acc"), old))
        if cur.rowcount < 1:
            return "0"
        self.db.execute("UPDATE contacts SET groupname = ? WHERE acc = ? AND groupname = ?",
                        (new, q("acc"), old))
        return "1"

    def delgro(self, q):
        cur = self.db.execute("DELETE FROM groups WHERE acc = ? AND name = ?",
                              (q("acc"), q("groupname")))
        if cur.rowcount < 1:
            return "0"
        self.db.execute("DELETE FROM contacts WHERE acc = ? AND groupname = ?",
                        (q("acc"), q("groupname")))
        return "1"

    # call_r_insert.php
    def call_record(self, q):
        try:
            start, end = int(q("starttime")), int(q("endtime"))
        except ValueError:
            return "0"
        if not self.account_exists(q("accnumber")) or q("trigger") != "d":
            return "0"
        self.db.execute(
            "INSERT INTO calls (accnumber, callednumber, starttime, endtime, callduration,"
            " resellercost) VALUES (?, ?, ?, ?, ?, ?)",
            (q("accnumber"), q("callednumber"), start, end, q("callduration"),
             q("resellercost")))
        return "1"

    # user_calllog.php
    def call_log_page(self, q):
        acc = q("accnumber")
        rows = self.db.execute(
            "SELECT callednumber, starttime, endtime FROM calls WHERE accnumber = ?"
            " ORDER BY starttime DESC", (acc,)).fetchall()
        balance = self.getbalance(lambda name: acc if name == "acc" else "")
        lines = ["<!DOCTYPE html><html><head><meta charset=\"iso-8859-1\"><title>Call log</title>"
                 "</head><body>",
                 "<h1>Calls of account %s</h1>" % html.escape(acc),
                 "<p>Balance: %s</p>" % html.escape(balance),
                 "<table border=\"1\"><tr><th>Number</th><th>Start</th><th>Seconds</th></tr>"]
        for number, start, end in rows:
            when = time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(start))
            lines.append("<tr><td>%s</td><td>%s</td><td>%d</td></tr>"
                         % (html.escape(number), when, max(0, end - start)))
        lines.append("</table></body></html>")
        return "\n".join(lines)

    def handle(self, script, q):
        """The reply text of a request, or None for an unknown script or operation."""
        con = q("con")
        operations = {
            "contact.php": {"checkres": self.checkres, "getbalance": self.getbalance},
            "contact_phone.php": {"get": self.get, "getgro": self.getgro, "add": self.add,
                                  "upd": self.upd, "del": self.delete, "addgro": self.addgro,
                                  "updgro": self.updgro, "delgro": self.delgro},
        }
        with self.lock, self.db:
            if script in operations:
                op = operations[script].get(con)
                return op(q) if op else None
            if script == "call_r_insert.php":
                return self.call_record(q)
            if script == "user_calllog.php":
                return self.call_log_page(q)
        return None


class Faults:
    def __init__(self, mode="none", seconds=5.0):
        self.mode = mode
        self.seconds = seconds
        self.op = ""    # only this operation, when set
        self.text = ""  # the reply of mode "reply"

    def applies(self, con):
        return self.mode != "none" and (not self.op or self.op == con)


UNAVAILABLE_PAGE = ("<html><head><title>503 Service Unavailable</title></head><body>"
                    "<h1>Service Unavailable</h1></body></html>")

ERROR_PAGE = ("<html><head><title>500 Internal Server Error</title></head><body>"
              "<h1>Internal Server Error</h1><p>The server could not complete the request."
              "</p></body></html>")


class Handler(BaseHTTPRequestHandler):
    server_version = "QuilloraTestWeb/1.0"
    # HTTP/1.1 for chunked replies; every reply still closes its connection.
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        line = "%s %s %s\n" % (time.strftime("%H:%M:%S"), self.client_address[0], fmt % args)
        self.server.log(line)

    def do_GET(self):
        parts = urlsplit(self.path)
        script = parts.path.lstrip("/")
        params = parse_qs(parts.query, keep_blank_values=True, encoding="latin-1")

        def q(name):
            values = params.get(name)
            return values[0] if values else ""

        if script == "_test/fault":
            mode = q("mode") or "none"
            if mode not in FAULT_MODES:
                return self.reply(400, "unknown fault mode", "text/plain")
            faults = self.server.faults
            faults.mode = mode
            faults.op = q("op")
            faults.text = q("text")
            if q("seconds"):
                faults.seconds = float(q("seconds"))
            return self.reply(200, "fault " + mode, "text/plain")
        service = self.server.service
        if script == "_test/set":
            service.set_lists(q("acc"), params.get("group", []),
                              [c.split(",") for c in params.get("contact", [])])
            return self.reply(200, "set", "text/plain")
        if script == "_test/dump":
            return self.reply(200, service.dump(q("acc")), "text/plain")
        if script == "_test/requests":
            with service.lock:
                body = "".join(line + "\n" for line in service.requests)
                if q("clear"):
                    service.requests.clear()
            return self.reply(200, body, "text/plain")

        faults = self.server.faults
        if faults.applies(q("con")) and faults.mode == "gone":
            return self.reply(503, UNAVAILABLE_PAGE, "text/html")
        if script == "contact_phone.php":
            with service.lock:
                service.requests.append(parts.query)
        if faults.applies(q("con")) and faults.mode == "reply":
            return self.reply(200, faults.text, "text/plain")
        body = service.handle(script, q)
        if body is None:
            return self.reply(404, "<html><body><h1>404 Not Found</h1></body></html>",
                              "text/html")
        page = script == "user_calllog.php"
        mode = faults.mode if faults.applies(q("con")) else "none"
        if mode == "error":
            return self.reply(500, ERROR_PAGE, "text/html")
        if mode == "silent":
            time.sleep(self.server.faults.seconds)
        if mode == "long":
            body += "#" * 6000
        self.reply(200, body, "text/html" if page else "text/plain", pieces=(mode == "pieces"),
                   cacheable=(mode == "cacheable"))

    def reply(self, status, body, content_type, pieces=False, cacheable=False):
        data = body.encode("latin-1", "replace")
        self.send_response(status)
        self.send_header("Content-Type", content_type + "; charset=iso-8859-1")
        if cacheable:
            self.send_header("Cache-Control", "max-age=3600")
        else:
            self.send_header("Cache-Control", "no-store")
        if pieces:
            # Each piece its own chunk, so that a client sees them arrive one by one.
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.close_connection = True
        self.end_headers()
        try:
            if not pieces:
                self.wfile.write(data)
                return
            for i in range(0, len(data), 3):
                piece = data[i:i + 3]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.flush()
                time.sleep(0.15)
            self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, service, faults, log_file):
        super().__init__(address, Handler)
        self.service = service
        self.faults = faults
        self.log_file = log_file
        self.log_lock = threading.Lock()

    def log(self, line):
        with self.log_lock:
            sys.stderr.write(line)
            sys.stderr.flush()
            if self.log_file:
                self.log_file.write(line)
                self.log_file.flush()


def watch_lifeline(server, port_file, max_seconds):
    """Stops the server once its port file is gone or its time is up."""
    started = time.monotonic()
    while True:
        time.sleep(0.2)
        if port_file and not os.path.exists(port_file):
            break
        if max_seconds and time.monotonic() - started > max_seconds:
            break
    server.shutdown()


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8080, help="0 picks a free port")
    parser.add_argument("--db", default=":memory:", help="SQLite file; default: in memory")
    parser.add_argument("--log", help="also append the request log to this file")
    parser.add_argument("--port-file", help="write the port here; stop when it is removed")
    parser.add_argument("--max-seconds", type=float, default=0,
                        help="stop after this many seconds (0: never)")
    parser.add_argument("--demo", action="store_true",
                        help="two more contacts of the demo account, for a walk-through")
    parser.add_argument("--fault", choices=FAULT_MODES, default="none")
    parser.add_argument("--fault-seconds", type=float, default=5.0,
                        help="how long the silent fault keeps quiet")
    args = parser.parse_args(argv)

    log_file = open(args.log, "a", encoding="utf-8") if args.log else None
    server = Server((args.host, args.port), Service(args.db, args.demo),
                    Faults(args.fault, args.fault_seconds), log_file)
    port = server.server_address[1]
    server.log("web-service test server on http://%s:%d/ (demo account %s)\n"
               % (args.host, port, DEMO_ACCOUNT))
    if args.port_file:
        tmp = args.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write("%d\n" % port)
        os.replace(tmp, args.port_file)
    if args.port_file or args.max_seconds:
        threading.Thread(target=watch_lifeline, args=(server, args.port_file, args.max_seconds),
                         daemon=True).start()
    try:
        server.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
        if log_file:
            log_file.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
