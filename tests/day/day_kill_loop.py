#!/usr/bin/env python3
# The kill -9 loop over a workshop's day: the day's core calls (customer, vehicle, inspection with a
# damage, estimate issued/approved/revised/approved, service order from it, production moves, stock
# purchased, reserved and consumed, the order completed, charged, paid in part and in full,
# delivered, an appointment) go to the real test host process while another thread kills it with
# SIGKILL at random moments. After every kill the data file is checked as the power cut left it and
# again through the restarted host:
#   - PRAGMA integrity_check answers ok and foreign_key_check answers nothing;
#   - every change the host answered is there, and none it refused is;
#   - each product's balance read by the host equals the sum of its movements, its reserved
#     quantity the sum of its reservation entries, and reserved never exceeds on hand;
#   - each title's paid amount read by the host equals its net payments, and its balance
#     (amount minus net payments) is between zero and the amount.
# Usage: day_kill_loop.py <velno-testhost> [--kills N] [--seed S]; prints the kills and the states
# checked, and exits 1 at the first broken invariant.
import argparse
import http.client
import json
import os
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import uuid


class Killed(Exception):
    """The host went away while a call was on its way: that call's outcome is unknown."""


def fail(what):
    print(f"day_kill_loop: {what}", file=sys.stderr)
    sys.exit(1)


class Host:
    """One test host process on the data folder; started again after every kill."""

    def __init__(self, program, data):
        self.program, self.data, self.process, self.port = program, data, None, None

    def start(self):
        self.process = subprocess.Popen([self.program, "--data", self.data, "--port", "0"],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("listening on http://127.0.0.1:"):
            self.process.wait()
            fail(f"the host did not start: {line!r} {self.process.stderr.read()}")
        self.port = int(line.rsplit(":", 1)[1])

    def kill(self):
        if self.process and self.process.poll() is None:
            os.kill(self.process.pid, signal.SIGKILL)
        if self.process:
            self.process.wait()
            self.process.stdout.close()
            self.process.stderr.close()

    def call(self, command, value=None):
        """Answers (HTTP status, JSON body); raises Killed when the host is gone."""
        origin = f"http://127.0.0.1:{self.port}"
        body = "" if value is None else json.dumps({"input": value})
        try:
            connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
            connection.request("POST", f"/ipc/{command}", body=body,
                               headers={"Origin": origin, "Content-Type": "application/json"})
            response = connection.getresponse()
            status, text = response.status, response.read()
            connection.close()
        except (OSError, http.client.HTTPException) as error:
            raise Killed() from error
        if status not in (200, 400):
            fail(f"{command} answered HTTP {status}: {text!r}")
        return status, json.loads(text)


class Ledger:
    """What the host answered: keys that must be among a query's rows, and refused requests whose
    keys must not. Grouped by query, so that each check reads each table once."""

    def __init__(self):
        self.present = {}  # sql -> [(what, key)]
        self.absent = {}

    def expect(self, present, what, sql, *key):
        (self.present if present else self.absent).setdefault(sql, []).append((what, key))

    def check(self, connection):
        checked = 0
        for expected, groups in ((True, self.present), (False, self.absent)):
            for sql, entries in groups.items():
                rows = set(connection.execute(sql))
                for what, key in entries:
                    if (key in rows) != expected:
                        fail(f"{'an answered change is missing' if expected else 'a refused change is present'}: {what}")
                checked += len(entries)
        return checked


def file_checks(database, ledger):
    """The file as the kill left it; SQLite recovers its journal as the next start would."""
    connection = sqlite3.connect(database)
    try:
        integrity = connection.execute("PRAGMA integrity_check").fetchall()
        if integrity != [("ok",)]:
            fail(f"integrity_check: {integrity}")
        foreign = connection.execute("PRAGMA foreign_key_check").fetchall()
        if foreign:
            fail(f"foreign_key_check: {foreign[:5]}")
        return ledger.check(connection)
    finally:
        connection.close()


STOCK_SQL = """
SELECT p.id,
       (SELECT coalesce(sum(quantity_milli), 0) FROM inventory_movements m WHERE m.product_id = p.id),
       (SELECT coalesce(sum(e.delta_milli), 0) FROM inventory_reservation_entries e
          JOIN inventory_reservations r ON r.id = e.reservation_id WHERE r.product_id = p.id)
FROM inventory_products p"""

TITLES_SQL = """
SELECT t.id, t.amount_cents,
       (SELECT coalesce(sum(e.amount_cents), 0) FROM finance_entries e
          WHERE e.title_id = t.id AND e.kind IN ('payment', 'payment_reversal'))
FROM finance_titles t"""


def host_checks(host, database):
    """The restarted host's reads against the sums of the ledgers in the file."""
    connection = sqlite3.connect(f"file:{database}?mode=ro", uri=True)
    try:
        stock = {row[0]: row[1:] for row in connection.execute(STOCK_SQL)}
        titles = {row[0]: row[1:] for row in connection.execute(TITLES_SQL)}
    finally:
        connection.close()
    status, inventory = host.call("load_inventory", {"limit": 200})
    if status != 200:
        fail(f"load_inventory after a restart: {inventory}")
    for product in inventory["products"]:
        on_hand, reserved = stock[product["id"]]
        if product["balance_milli"] != on_hand:
            fail(f"product {product['sku']}: balance {product['balance_milli']} but movements sum {on_hand}")
        if product["reserved_milli"] != reserved:
            fail(f"product {product['sku']}: reserved {product['reserved_milli']} but entries sum {reserved}")
    for product, (on_hand, reserved) in stock.items():
        if not 0 <= reserved <= on_hand:
            fail(f"product {product}: reserved {reserved} against {on_hand} on hand")
    status, finance = host.call("load_finance", {})
    if status != 200:
        fail(f"load_finance after a restart: {finance}")
    for title in finance["titles"]:
        amount, net_paid = titles[title["id"]]
        if int(title["paid_cents"]) != net_paid:
            fail(f"title {title['number']}: paid {title['paid_cents']} but net payments {net_paid}")
    for title, (amount, net_paid) in titles.items():
        if not 0 <= amount - net_paid <= amount:
            fail(f"title {title}: balance {amount - net_paid} of {amount}")
    return len(stock) + len(titles)


CHECKLIST = [{"item_key": key, "state": "regular", "notes": ""} for key in (
    "keys", "documents", "spare", "jack", "triangle", "hubcaps", "mirrors", "windshield", "glass",
    "headlights", "taillights", "tires", "accessories")]


class Walk:
    """One day's walk with names of its own (walk `n`); every call goes through `call`, which
    records what an answer or a refusal proves."""

    def __init__(self, host, ledger, n):
        self.host, self.ledger, self.n = host, ledger, n

    def call(self, command, value=None):
        status, body = self.host.call(command, value)
        if status != 200:
            fail(f"walk {self.n}: {command} refused: {body}")
        return body

    def present(self, what, sql, *key):
        self.ledger.expect(True, f"walk {self.n}: {what}", sql, *key)

    def envelope(self, command, table, action, entity, version, payload, employee, expect_refusal=None):
        """A change envelope of `command`; its request id is in `table` once it was applied."""
        request = str(uuid.uuid4())
        value = {"request_id": request, "employee_id": employee, "action": action, "entity_id": entity,
                 "expected_version": version, "payload": payload}
        status, body = self.host.call(command, value)
        return self.record(f"walk {self.n}: {command} {action}", table, request, status, body, expect_refusal)

    def record(self, what, table, request, status, body, expect_refusal):
        """Records an envelope's answer: its request id in `table` or, refused, never there."""
        if expect_refusal is not None and (status != 400 or body != expect_refusal):
            fail(f"{what} answered {status} {body!r}, not the refusal {expect_refusal!r}")
        if expect_refusal is None and status != 200:
            fail(f"{what} refused: {body}")
        self.ledger.expect(expect_refusal is None, what, f"SELECT request_id FROM {table}", request)
        return body

    def run(self):
        n = self.n
        employee = self.call("save_employee", {"name": f"Ana {n}", "role": "", "phone": "", "email": "", "notes": ""})
        self.present("employee", "SELECT id FROM employees", employee)
        customer = self.call("save_customer", {"name": f"Maria {n}", "document": "", "phone": "", "email": "",
                                               "address": "", "notes": ""})
        self.present("customer", "SELECT id FROM customers", customer)
        plate = "DAY" + f"{n:04d}"
        vehicle = self.call("save_vehicle", {"customer_id": customer, "plate": plate, "brand": "Fiat", "model": "Uno",
                                             "year": 2015, "color": "Prata", "notes": ""})
        self.present("vehicle", "SELECT id FROM vehicles", vehicle)

        inspection = self.call("save_inspection", {
            "vehicle_id": vehicle, "inspected_at": "2026-03-05T14:30", "responsible": "", "employee_id": employee,
            "mileage": 42000, "fuel": "1/2", "notes": "", "checklist": CHECKLIST, "photos": [],
            "damages": [{"id": str(uuid.uuid4()), "region": "Frente", "kind": "Risco", "description": "Risco fundo",
                         "notes": ""}]})
        self.present("inspection with its damage",
                     "SELECT inspection_id FROM inspection_damages", inspection["id"])
        inspection = self.call("transition_inspection", {"id": inspection["id"], "expected_version": inspection["version"],
                                                         "status": "completed", "actor": f"Ana {n}", "reason": ""})
        self.present("inspection completed", "SELECT id FROM inspections WHERE status = 'completed'",
                     inspection["id"])

        estimate_input = {
            "id": None, "expected_version": None, "customer_id": customer, "vehicle_id": vehicle,
            "employee_id": employee, "inspection_id": inspection["id"], "issue_date": "2026-03-05",
            "valid_until": "2026-03-20", "notes": "", "conditions": "", "discount_kind": "percent", "discount_value": 0,
            "items": [{"category": "parts", "category_label": "", "description": "Pastilha", "unit": "unit",
                       "quantity_milli": 1000, "price_cents": 20000, "cost_cents": None, "notes": ""},
                      {"category": "labor", "category_label": "", "description": "Troca de pastilhas", "unit": "hour",
                       "quantity_milli": 1000, "price_cents": 15000, "cost_cents": None, "notes": ""}]}

        def act(detail, action):
            answer = self.call("act_estimate", {
                "id": detail["id"], "expected_version": detail["version"], "action": action, "employee_id": employee,
                "occurred_at": "2026-03-05T15:00", "representative": f"Maria {n}", "channel": "phone", "notes": "",
                "reference": ""})
            self.present(f"estimate revision {action}",
                         "SELECT revision_id, action FROM estimate_events", answer["id"], action)
            return answer

        draft = self.call("save_estimate", estimate_input)
        approved = act(act(draft, "issued"), "approved")
        revised = self.call("revise_estimate", {"id": approved["id"], "expected_version": approved["version"]})
        revised = self.call("save_estimate", {**estimate_input, "id": revised["id"], "expected_version": revised["version"],
                                              "discount_value": 500})
        approved = act(act(revised, "issued"), "approved")

        order_request = str(uuid.uuid4())
        order = self.call("create_service_order", {
            "request_id": order_request, "source_revision_id": approved["id"], "customer_id": customer,
            "vehicle_id": vehicle, "employee_id": employee, "inspection_id": inspection["id"],
            "due_date": "2026-03-10", "notes": ""})
        self.present("service order", "SELECT request_id FROM service_orders", order_request)

        def order_change(action, payload, source=None, refusal=None):
            value_source = {} if source is None else {"source": source}
            request = str(uuid.uuid4())
            status, body = self.host.call("change_service_order", {
                **value_source, "id": order["id"], "expected_version": order["version"], "request_id": request,
                "employee_id": employee, "action": action, "payload": payload})
            answer = self.record(f"walk {n}: change_service_order {action}", "service_order_events", request, status,
                                 body, refusal)
            return order if refusal is not None else answer

        def status(to, delivered_at=""):
            return {"status": to, "confirmed": True, "notes": "", "delivered_at": delivered_at}

        order = order_change("status", status("open"))
        order = order_change("status", status("in_progress"))
        task = order["tasks"][0]
        task_payload = {key: task[key] for key in ("id", "description", "specialty", "employee_id", "priority",
                                                   "due_date", "notes")}
        order = order_change("task", {**task_payload, "employee_id": employee, "status": "in_progress"})
        order = order_change("task_stage", {"task_id": task["id"], "stage_code": "disassembly", "notes": "Desmontagem"}, "production")
        order = order_change("task_stage", {"task_id": task["id"], "stage_code": "assembly", "notes": "Montagem"}, "production")
        order_change("status", status("completed"), refusal="Conclua ou cancele as tarefas pendentes; ao menos uma deve estar concluída.")

        # Stock: a product bought, received, reserved for the order and consumed.
        inventory = lambda *arguments, **options: self.envelope("change_inventory", "inventory_events", *arguments,
                                                                employee=employee, **options)
        product = inventory("product_save", None, None, {
            "sku": f"PAST-{n}", "name": "Pastilha dianteira", "unit": "unit", "minimum_milli": 1000,
            "acquisition_cost_cents": 9000, "suggested_price_cents": 20000})["changed_id"]
        supplier = inventory("supplier_save", None, None, {
            "name": f"Autopeças {n}", "document": "", "phone": "", "email": "", "address": "", "notes": ""})["changed_id"]
        purchase = inventory("purchase_save", None, None, {
            "supplier_id": supplier, "due_date": "", "notes": "",
            "items": [{"product_id": product, "quantity_milli": 4000, "unit_cost_cents": 9000}]})
        purchase_id = purchase["changed_id"]
        inventory("purchase_status", purchase_id, 1, {"status": "ordered", "notes": "Confirmado"})
        item = next(row for row in purchase["workspace"]["purchases"] if row["id"] == purchase_id)["items"][0]["id"]
        inventory("purchase_receive", purchase_id, 2, {"notes": "Chegou", "items": [{"item_id": item, "quantity_milli": 4000}]})
        inventory("movement_create", product, 2, {"kind": "out", "quantity_milli": 4001, "notes": "Saída de balcão"},
                  expect_refusal="Saldo insuficiente. Estoque negativo não é permitido.")
        reserved = inventory("reservation_create", product, 2, {"order_id": order["id"], "material_id": None,
                                                                "quantity_milli": 1000, "notes": "Para a OS"})
        reservation = reserved["changed_id"]
        inventory("reservation_consume", reservation, 1, {"quantity_milli": 1000, "notes": "Aplicado",
                                                          "product_expected_version": 3})

        order = order_change("task", {**task_payload, "employee_id": employee, "status": "completed"})
        order = order_change("status", status("completed"))

        # Finance: the order charged, paid in part, overpaid (refused) and paid in full.
        finance = lambda *arguments, **options: self.envelope("change_finance", "finance_events", *arguments,
                                                              employee=employee, **options)
        today = time.strftime("%Y-%m-%d")
        account = finance("account_save", None, None, {"name": f"Caixa {n}", "kind": "cash", "allow_negative": False,
                                                       "opening_cents": 0, "entry_date": today, "notes": "Abertura"})
        account = account["changed_id"]
        charged = finance("order_charge", order["id"], order["version"], {"due_date": today, "notes": "Cobrança",
                                                                           "confirmed": True})
        title = charged["changed_id"]
        total = int(next(t for t in self.call("load_finance", {})["titles"] if t["id"] == title)["amount_cents"])
        payment = {"account_id": account, "account_expected_version": 1, "amount_cents": total // 2, "entry_date": today,
                   "notes": "Sinal", "payment_method": "pix", "occurred_at": time.strftime("%Y-%m-%dT%H:%M:00") +
                   time.strftime("%z")[:3] + ":" + time.strftime("%z")[3:], "payment_reference": ""}
        finance("payment", title, 1, payment)
        finance("payment", title, 2, {**payment, "account_expected_version": 2, "amount_cents": total},
                expect_refusal="Valor excede o saldo do título.")
        finance("payment", title, 2, {**payment, "account_expected_version": 2, "amount_cents": total - total // 2,
                                      "notes": "Restante"})

        order = self.call("get_service_order", {"id": order["id"]})
        now = time.time()
        delivered_at = time.strftime("%Y-%m-%dT%H:%M:%S", time.gmtime(now)) + f".{int(now * 1000) % 1000:03d}Z"
        order = order_change("status", status("delivered", delivered_at))

        # The return booked on the agenda.
        self.envelope("change_agenda", "appointment_events", "save", None, None, {
            "title": "Retorno", "customer_id": customer, "vehicle_id": vehicle, "employee_id": None,
            "order_id": None, "specialty": "brakes", "specialty_label": "Freios",
            "starts_at": f"2030-04-{1 + n % 28:02d}T08:00:00-03:00", "ends_at": f"2030-04-{1 + n % 28:02d}T09:00:00-03:00",
            "priority": "normal", "notes": "", "allow_overlap": True, "overlap_reason": "Retorno combinado",
            "resource_ids": None}, employee=employee)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("host")
    parser.add_argument("--kills", type=int, default=8)
    parser.add_argument("--seed", type=int, default=random.SystemRandom().randrange(1 << 31))
    options = parser.parse_args()
    # The host and this driver share a zone with an offset, so that local times are tested as local.
    os.environ["TZ"] = "America/Sao_Paulo"
    time.tzset()
    rng = random.Random(options.seed)
    root = tempfile.mkdtemp(prefix="velno-day-kill-")
    data = os.path.join(root, "dados")
    database = os.path.join(data, "vezivud.sqlite3")
    host, ledger = Host(options.host, data), Ledger()
    kills = states = walks = completed = 0
    try:
        host.start()
        # A first walk without a kill measures a walk: kills then land anywhere from a walk's first
        # call to its end (or just after, when a later walk runs faster).
        started = time.monotonic()
        walks = completed = 1
        Walk(host, ledger, walks).run()
        walk_seconds = time.monotonic() - started
        while kills < options.kills:
            delay = rng.uniform(0, walk_seconds)
            timer = threading.Timer(delay, host.kill)
            timer.start()
            walks += 1
            try:
                Walk(host, ledger, walks).run()
                completed += 1
            except Killed:
                pass
            timer.join()
            host.kill()
            kills += 1
            states += file_checks(database, ledger)
            host.start()
            states += host_checks(host, database)
        host.kill()
    finally:
        host.kill()
        shutil.rmtree(root, ignore_errors=True)
    print(f"day_kill_loop: {kills} kills over {walks} walks ({completed} finished before their kill), "
          f"{states} states checked, 0 failures (seed {options.seed})")


if __name__ == "__main__":
    main()
