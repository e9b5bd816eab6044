"""The web-service test server's replies, stored data, fault modes and stop rule."""

import os
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                      "web_server", "web_server.py")


def read_port(path, proc):
    for _ in range(200):
        if os.path.exists(path):
            with open(path) as f:
                return int(f.read())
        if proc.poll() is not None:
            break
        time.sleep(0.05)
    raise RuntimeError("the server wrote no port file")


class WebServerTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.port_file = os.path.join(self.dir.name, "port")
        self.proc = subprocess.Popen(
            [sys.executable, SERVER, "--port", "0", "--port-file", self.port_file,
             "--max-seconds", "120", "--log", os.path.join(self.dir.name, "requests.log")],
            stderr=subprocess.DEVNULL)
        self.base = "http://127.0.0.1:%d/" % read_port(self.port_file, self.proc)

    def tearDown(self):
        if os.path.exists(self.port_file):
            os.remove(self.port_file)
        try:
            self.proc.wait(timeout=10)
        finally:
            if self.proc.poll() is None:
                self.proc.kill()
                self.proc.wait()
            self.dir.cleanup()

    def get(self, script, **params):
        """(status, body) of one GET; the body as the dialer's bytes, decoded as latin-1."""
        url = self.base + script + "?" + urllib.parse.urlencode(params, doseq=True,
                                                                 encoding="latin-1")
        try:
            with urllib.request.urlopen(url, timeout=30) as r:
                return r.status, r.read().decode("latin-1")
        except urllib.error.HTTPError as e:
            return e.code, e.read().decode("latin-1")

    def op(self, con, **params):
        status, body = self.get("contact_phone.php", con=con, acc="1001", **params)
        self.assertEqual(status, 200)
        return body

    def contact(self, nick, buddyacc, group="Work", **extra):
        fields = dict(groupname=group, buddyacc=buddyacc, nick=nick, pstn1="1", pstn2="",
                      pstn3="", deftel="0")
        fields.update(extra)
        return fields

    def test_account_check_and_balance(self):
        cases = [("1001", "88", "1"), ("1001", "77", "0"), ("9999", "88", "0")]
        for acc, resid, reply in cases:
            self.assertEqual(self.get("contact.php", con="checkres", acc=acc, resid=resid),
                             (200, reply))
        self.assertEqual(self.get("contact.php", con="getbalance", acc="1001"), (200, "12.50"))

    def test_seeded_lists(self):
        self.assertEqual(self.op("get"), "1|Ann,1002,Friends,5550101,,,1,1;")
        self.assertEqual(self.op("getgro"), "1|Friends,Work;")
        status, body = self.get("contact_phone.php", con="get", acc="1002")
        self.assertEqual(body, "0")

    def test_contact_changes(self):
        self.assertEqual(self.op("add", **self.contact("Caf\xe9", "1003", pstn3="+44 20")), "1")
        self.assertEqual(self.op("add", **self.contact("Again", "1003")), "3")
        self.assertEqual(self.op("add", **self.contact("Nobody", "4242")), "2")
        # Separators would break the list replies; a bad selector is refused too.
        self.assertEqual(self.op("add", **self.contact("a,b", "1002")), "0")
        self.assertEqual(self.op("add", **self.contact("x", "1002", deftel="7")), "0")
        self.assertEqual(self.op("get"),
                         "1|Ann,1002,Friends,5550101,,,1,1|Caf\xe9,1003,Work,1,,+44 20,0,2;")

        self.assertEqual(self.op("upd", usrconid="2", **self.contact("Cy", "1003", "Friends")),
                         "1")
        self.assertEqual(self.op("upd", usrconid="99", **self.contact("Cy", "1003")), "0")
        self.assertEqual(self.op("del", usrconid="1"), "1")
        self.assertEqual(self.op("del", usrconid="1"), "0")
        self.assertEqual(self.op("get"), "1|Cy,1003,Friends,1,,,0,2;")

    def test_group_changes_carry_their_contacts(self):
        self.assertEqual(self.op("addgro", groupname="Family"), "1")
        self.assertEqual(self.op("addgro", groupname="Family"), "0")
        self.assertEqual(self.op("updgro", groupname="Friends", upgroupname="Pals"), "1")
        self.assertEqual(self.op("updgro", groupname="Missing", upgroupname="X"), "0")
        self.assertEqual(self.op("updgro", groupname="Pals", upgroupname="Work"), "0")
        self.assertEqual(self.op("get"), "1|Ann,1002,Pals,5550101,,,1,1;")
        self.assertEqual(self.op("delgro", groupname="Pals"), "1")
        self.assertEqual(self.op("get"), "0")
        self.assertEqual(self.op("getgro"), "1|Work,Family;")

    def test_call_records_show_on_the_call_log_page(self):
        record = dict(callduration="0", starttime="1700000000", trigger="d", accnumber="1001",
                      callednumber="<b>555</b>", resellercost="0", endtime="1700000090")
        self.assertEqual(self.get("call_r_insert.php", **record), (200, "1"))
        self.assertEqual(self.get("call_r_insert.php", **dict(record, endtime="x")), (200, "0"))
        status, page = self.get("user_calllog.php", accnumber="1001")
        self.assertEqual(status, 200)
        self.assertIn("<td>&lt;b&gt;555&lt;/b&gt;</td>", page)
        self.assertIn("<td>90</td>", page)
        self.assertNotIn("<b>555", page)

    def test_unknown_operation_is_an_error_page(self):
        status, body = self.get("contact_phone.php", con="nothing", acc="1001")
        self.assertEqual(status, 404)
        self.assertTrue(body.startswith("<html>"))

    def test_fault_modes(self):
        def fault(mode, **extra):
            self.assertEqual(self.get("_test/fault", mode=mode, **extra), (200, "fault " + mode))

        fault("pieces")
        self.assertEqual(self.op("getgro"), "1|Friends,Work;")
        fault("error")
        status, body = self.get("contact.php", con="getbalance", acc="1001")
        self.assertEqual(status, 500)
        self.assertTrue(body.startswith("<html>"))
        fault("long")
        body = self.op("getgro")
        self.assertTrue(body.startswith("1|Friends,Work;"))
        self.assertGreater(len(body), 1000)
        fault("silent", seconds="1")
        self.assertEqual(self.get("contact.php", con="getbalance", acc="1001"), (200, "12.50"))
        url = self.base + "contact.php?con=getbalance&acc=1001"
        with urllib.request.urlopen(url, timeout=30) as r:
            self.assertEqual(r.headers["Cache-Control"], "no-store")
        fault("cacheable")
        with urllib.request.urlopen(url, timeout=30) as r:
            self.assertEqual((r.read(), r.headers["Cache-Control"]), (b"12.50", "max-age=3600"))
        before = self.op("get")
        fault("gone")
        self.assertEqual(self.get("contact.php", con="getbalance", acc="1001")[0], 503)
        self.assertEqual(self.get("contact_phone.php", con="del", acc="1001", usrconid="1")[0],
                         503)
        self.assertEqual(self.get("_test/dump", acc="1001")[0], 200)
        fault("none")
        self.assertEqual(self.op("get"), before)
        self.assertEqual(self.get("_test/fault", mode="bogus")[0], 400)
        with open(os.path.join(self.dir.name, "requests.log")) as log:
            self.assertIn("GET /_test/fault?mode=bogus", log.read())

    def test_fault_of_one_operation_and_forced_replies(self):
        self.assertEqual(self.get("_test/fault", mode="reply", text="3", op="add"),
                         (200, "fault reply"))
        self.assertEqual(self.op("add", **self.contact("Cy", "1003")), "3")
        self.assertEqual(self.op("getgro"), "1|Friends,Work;")
        self.get("_test/fault", mode="none")
        self.assertEqual(self.op("get"), "1|Ann,1002,Friends,5550101,,,1,1;")

    def test_lists_set_dumped_and_requests_recorded(self):
        self.get("_test/requests", clear="1")
        status, _ = self.get("_test/set", acc="1001", group=["Work", "work", "Work"],
                             contact=["Bo,1003,work,1,,,1", "Cy,,Work,,600@x,,2"])
        self.assertEqual(status, 200)
        # A service's list may name a group twice.
        self.assertEqual(self.op("getgro"), "1|Work,work,Work;")
        status, dump = self.get("_test/dump", acc="1001")
        self.assertEqual(dump.splitlines()[:2], ["group:Work", "group:work"])
        self.assertEqual(dump.splitlines()[3][:len("contact:Bo,1003,work,1,,,1,")],
                         "contact:Bo,1003,work,1,,,1,")
        self.assertTrue(dump.splitlines()[4].startswith("contact:Cy,,Work,,600@x,,2,"))
        status, requests = self.get("_test/requests")
        self.assertEqual(requests, "con=getgro&acc=1001\n")

    def test_demo_contacts(self):
        proc = subprocess.Popen(
            [sys.executable, SERVER, "--port", "0", "--port-file", self.port_file + "2",
             "--max-seconds", "60", "--demo"], stderr=subprocess.DEVNULL)
        try:
            base = "http://127.0.0.1:%d/" % read_port(self.port_file + "2", proc)
            with urllib.request.urlopen(base + "contact_phone.php?con=get&acc=1001",
                                        timeout=30) as r:
                self.assertEqual(r.read().decode("latin-1"),
                                 "1|Ann,1002,Friends,5550101,,,1,1|Echo,,Work,,600,,2,2"
                                 "|Tone,,Work,,601,,2,3;")
        finally:
            os.remove(self.port_file + "2")
            proc.wait(timeout=10)

    def test_stops_when_its_port_file_goes(self):
        os.remove(self.port_file)
        self.assertEqual(self.proc.wait(timeout=10), 0)


if __name__ == "__main__":
    unittest.main()
