// Finance: eight accounts, a receivable title for most finished orders (from the approved
// estimate, or manual with the customer's authorization, linked to the order), a payable title
// for each purchase receipt and the monthly expenses; payments in installments as card
// acquirers pay them, card fees, a few reversed payments, weekly sweeps of the cash box and the
// card accounts into the bank, each with its event row and payment details: about 1 M entries,
// written in the order of their dates.
#include <algorithm>
#include <string>

#include "workshop/sql.hpp"
#include "workshop/world.hpp"

namespace velno::workshop {
namespace {

// allow_negative is written as an integer flag. opening_cents is the opening entry, and also the
// level above which sweeps empty the account.
struct Account {
  const char* name;
  const char* kind;
  int allow_negative;
  std::int64_t opening_cents;
};
// The first bank account pays the bills and may go into its overdraft.
const Account kAccounts[] = {{"Banco do Brasil - Conta Corrente", "bank", 1, 2'500'000},
                             {"Caixa da recepção", "cash", 0, 50'000},
                             {"Itaú - Conta PJ", "bank", 0, 1'000'000},
                             {"Nubank PJ", "bank", 0, 100'000},
                             {"Maquininha Stone", "bank", 0, 1'000},
                             {"Maquininha Cielo", "bank", 0, 1'000},
                             {"Cofre", "cash", 0, 10'000},
                             {"Poupança de reserva", "bank", 0, 5'000'000}};
// Indexes into kAccounts and into the accounts and balances vectors, which are filled in kAccounts
// order.
constexpr std::size_t kBank = 0, kCash = 1, kItau = 2, kNubank = 3, kStone = 4, kCielo = 5, kSafe = 6;

const char* const kExpenses[] = {"Aluguel do galpão", "Energia elétrica", "Água e esgoto", "Internet e telefone",
                                 "Folha de pagamento", "Contabilidade", "Seguro do estabelecimento",
                                 "Software de gestão", "Coleta de resíduos", "Manutenção de equipamentos"};

// A payment settles a title; a sweep moves an account's surplus, which is worked out only when the
// sweep is replayed.
enum class PostingKind { payment, sweep };

// A movement planned ahead and written after sorting, so entries appear in date order and each
// sweep sees the balance left by every payment before it.
struct Posting {
  std::int64_t day, minute;
  PostingKind kind;
  std::size_t account;
  std::string title_id;
  bool receivable = true;
  std::int64_t amount = 0;
  const char* method = "pix";
  std::string notes{};
  bool reversed = false;  // paid, reversed the same day, and paid again
};

}  // namespace

// Writes the accounts first, then titles for orders, purchases and expenses, each of which queues
// its payments. Sweeps are queued last, and the whole queue is replayed in time order while
// balances are tracked in memory.
void generate_finance(World& world) {
  Random random(1101);
  Statement account(world.db,
                    "INSERT INTO finance_accounts (id, name, kind, allow_negative, created_at) VALUES (?1, ?2, ?3, ?4, ?5)");
  Statement event(world.db,
                  "INSERT INTO finance_events (id, request_id, command, entity_id, action, detail, employee_id, "
                  "employee_name, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  Statement title(world.db,
                  "INSERT INTO finance_titles (id, number, direction, category, description, amount_cents, due_date, "
                  "party_kind, customer_id, supplier_id, party_name, source_kind, source_id, source_snapshot, notes, "
                  "cancelled_at, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, '', "
                  "?15, ?16)");
  Statement link(world.db,
                 "INSERT INTO finance_order_links (title_id, order_id, revision_id, commercial_snapshot, event_id, "
                 "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  Statement entry(world.db,
                  "INSERT INTO finance_entries (id, account_id, title_id, kind, signed_cents, amount_cents, entry_date, "
                  "notes, reverses_id, transfer_id, event_id, created_at) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
  Statement details(world.db,
                    "INSERT INTO finance_payment_details (entry_id, occurred_at, method, reference) VALUES (?1, ?2, ?3, ?4)");
  Statement transfer(world.db,
                     "INSERT INTO finance_transfers (id, from_account_id, to_account_id, amount_cents, debit_entry_id, "
                     "credit_entry_id, event_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");

  // Every event row gets two fresh uuids, for its id and its request id, plus a command JSON
  // naming the action, employee and entity. The employee is drawn for the day, clamped before
  // kToday. Returns the event id for the rows that reference it.
  const auto write_event = [&](const std::string& entity, const char* action, const LocalMoment& at) {
    const auto& employee = world.employee_on(std::min(at.day, kToday - 1), random);
    const auto id = random.uuid(), request_id = random.uuid();
    event.run(id, request_id,
              R"({"action":")" + std::string(action) + R"(","employee_id":")" + employee.id + R"(","entity_id":")" +
                  entity + R"(","payload":{},"request_id":")" + request_id + R"("})",
              entity, action, "{}", employee.id, employee.name, stored_instant(at));
    return id;
  };

  std::vector<std::string> accounts;
  std::vector<std::int64_t> balances;
  for (const auto& a : kAccounts) {
    const auto id = random.uuid();
    // All accounts open at 08:00 on kFirstDay, and their in-memory balances start at their opening
    // amounts.
    const LocalMoment opened{kFirstDay, 8 * 60, 0};
    account.run(id, a.name, a.kind, a.allow_negative, stored_instant(opened));
    const auto event_id = write_event(id, "account_opening", opened);
    entry.run(random.uuid(), id, std::nullopt, "opening", a.opening_cents, std::nullopt, civil_date(kFirstDay),
              "Saldo inicial", std::nullopt, std::nullopt, event_id, stored_instant(opened));
    accounts.push_back(id);
    balances.push_back(a.opening_cents);
  }

  std::vector<Posting> plans;
  std::int64_t number = 0;
  // Installments as the card acquirers pay them: one a month from the next month on.
  const auto plan_payments = [&](const std::string& title_id, bool receivable, std::int64_t amount, std::int64_t day) {
    // One roll picks method and account. Payables always pay from kBank, by transfer below 70 and
    // by pix otherwise. For receivables, below 35 is credit to kStone, 35 to 54 credit to kCielo,
    // 55 to 64 debit to kStone, 65 to 79 pix to kItau, 80 to 84 pix to kNubank, 85 to 94 cash, and
    // the rest a transfer to kItau.
    const char* method;
    std::size_t target;
    std::int64_t installments = 1;
    const auto roll = random.below(100);
    if (!receivable) {
      method = roll < 70 ? "bank_transfer" : "pix";
      target = kBank;
      installments = random.between(1, 3);
    } else if (roll < 55) {
      method = "credit_card";
      target = roll < 35 ? kStone : kCielo;
      // Only credit card charges of at least 100'000 cents are split, into a count drawn from
      // kChoices.
      if (amount >= 100'000) {
        static constexpr std::int64_t kChoices[] = {1, 3, 6, 10, 12, 12, 10};
        installments = random.pick(kChoices);
      }
    } else if (roll < 65) {
      method = "debit_card";
      target = kStone;
    } else if (roll < 85) {
      method = "pix";
      target = roll < 80 ? kItau : kNubank;
    } else if (roll < 95) {
      method = "cash";
      target = kCash;
    } else {
      method = "bank_transfer";
      target = kItau;
    }
    // Drawn after the method roll, so a receivable left unpaid has still used up its draws.
    if (receivable && random.chance(40)) return;  // never paid: overdue
    // Each installment gets amount / installments and the last one takes the remainder: 100'001 in
    // 3 gives 33'333, 33'333 and 33'335.
    const auto part = amount / installments;
    for (std::int64_t i = 0; i < installments; ++i) {
      // A single payment lands on the given day for a receivable, or 0 to 20 days after it for a
      // payable. Installments fall 30, 60 and so on days later.
      const auto paid_day = installments == 1 ? day + (receivable ? 0 : random.between(0, 20)) : day + 30 * (i + 1);
      // Payments falling on or after kToday are dropped, so an installment plan can be left partly
      // paid.
      if (paid_day >= kToday) break;
      // The minute is 9 * 60 plus a draw below 540, which puts it from 09:00 on.
      Posting p{paid_day, 9 * 60 + random.below(540), PostingKind::payment, target, title_id, receivable,
                i + 1 == installments ? amount - part * i : part, method,
                installments == 1 ? "Pagamento" : "Parcela " + std::to_string(i + 1) + "/" + std::to_string(installments)};
      // reversed marks a payment that is reversed and paid again when replayed.
      p.reversed = random.chance(8);
      plans.push_back(std::move(p));
    }
  };

  // Receivables of the finished orders.
  for (const auto& o : world.orders) {
    // Cancelled and still-open orders are never charged, and a chance draw skips some of the rest.
    if (o.final_status == "cancelled" || o.final_status == "open" || !random.chance(880)) continue;
    const auto& vehicle = world.vehicles[o.vehicle];
    const auto& customer = world.customers[vehicle.customer];
    // Charged at 17:00 on the day after the order, clamped before kToday, and due 30 days later.
    const LocalMoment at{std::min(o.day + 1, kToday - 1), 17 * 60, 0};
    const auto id = random.uuid();
    const auto event_id = write_event(id, "order_charge", at);
    // An order with a revision is charged from its estimate, with the revision id in the source
    // snapshot. Otherwise the title is manual, and the link's commercial snapshot carries the
    // customer's authorization.
    const bool estimate = o.revision_id.has_value();
    title.run(id, ++number, "receivable", "Serviços", "OS de " + vehicle.plate, o.total_cents,
              civil_date(at.day + 30), "customer", customer.id, std::nullopt, customer.name,
              estimate ? "estimate" : "manual", estimate ? o.estimate_id : std::nullopt,
              estimate ? std::optional<std::string>(R"({"revision_id":")" + *o.revision_id + R"("})") : std::nullopt,
              std::nullopt, stored_instant(at));
    // Left without its closing brace, so the authorization can be appended before link.run closes
    // it.
    std::string commercial = R"({"amount_cents":)" + std::to_string(o.total_cents) + R"(,"order_id":")" + o.id + "\"";
    if (!estimate) commercial += R"(,"authorization":{"representative":)" + json_string(customer.name) + "}";
    link.run(id, o.id, o.revision_id, commercial + "}", event_id, stored_instant(at));
    plan_payments(id, true, o.total_cents, at.day);
  }
  // Payables of the purchase receipts.
  for (std::size_t p = 0; p < world.purchase_receive_events.size(); ++p) {
    const LocalMoment at{world.purchase_days[p], 11 * 60, 0};
    const auto id = random.uuid();
    write_event(id, "purchase_payable", at);
    // The supplier's position within world.supplier_ids, found by id, is used to read its name
    // from supplier_names.
    const auto supplier = std::ranges::find(world.supplier_ids, world.purchase_suppliers[p]) - world.supplier_ids.begin();
    title.run(id, ++number, "payable", "Compras", "Compra de peças", world.purchase_totals[p],
              civil_date(at.day + 28), "supplier", std::nullopt, world.purchase_suppliers[p],
              world.supplier_names[static_cast<std::size_t>(supplier)], "purchase_receipt",
              world.purchase_receive_events[p],
              R"({"event_id":")" + world.purchase_receive_events[p] + R"("})", std::nullopt, stored_instant(at));
    // Purchase payables start paying 25 days after the receipt, three days before the 28-day due
    // date.
    plan_payments(id, false, world.purchase_totals[p], at.day + 25);
  }
  // Monthly expenses; now and then one entered twice and cancelled.
  const auto months = std::max<std::int64_t>(1, world.count(120, 2));
  for (std::int64_t m = 0; m < months; ++m) {
    for (const char* expense : kExpenses) {
      // Months are spread evenly: with 120 months, month 60 falls kHistoryDays / 2 days after
      // kFirstDay.
      const auto day = kFirstDay + m * kHistoryDays / months;
      const LocalMoment at{day, 10 * 60, 0};
      const auto id = random.uuid();
      write_event(id, "title_create", at);
      const bool cancelled = random.chance(30);
      // From 300 to 4000 hundreds of cents, and ten times that for payroll.
      const auto amount = 100 * random.between(300, 4000) * (std::string_view(expense) == "Folha de pagamento" ? 10 : 1);
      title.run(id, ++number, "payable", "Despesas fixas", expense, amount, civil_date(day + 10), "other",
                std::nullopt, std::nullopt, "Fornecedor de " + std::string(expense), "manual", std::nullopt,
                std::nullopt, cancelled ? std::optional<std::string>(stored_instant(later(at, 30))) : std::nullopt,
                stored_instant(at));
      // A cancelled expense gets a cancelled_at 30 minutes after creation and no payments.
      if (!cancelled) plan_payments(id, false, amount, day + 8);
    }
  }
  // Saturday evening sweeps into the bank and the safe.
  for (auto day = kFirstDay; day < kToday; ++day) {
    // Day 2 (1970-01-03) is a Saturday and (2 + 4) % 7 is 6, so only Saturdays pass.
    if ((day + 4) % 7 != 6) continue;
    for (const auto source : {kCash, kStone, kCielo, kNubank})
      plans.push_back({day, 18 * 60 + static_cast<std::int64_t>(source), PostingKind::sweep, source, {}});
  }

  // Stable, so plans sharing a day and minute keep the order they were queued in; order matters
  // because sweeps read running balances.
  std::ranges::stable_sort(plans, [](const Posting& a, const Posting& b) {
    return a.day != b.day ? a.day < b.day : a.minute < b.minute;
  });
  for (const auto& plan : plans) {
    const LocalMoment at{plan.day, plan.minute, 0};
    const auto when = stored_instant(at);
    const auto date = civil_date(plan.day);
    if (plan.kind == PostingKind::sweep) {
      // A sweep moves whatever lies above the opening amount, and nothing when the balance is at
      // or below it.
      const auto amount = balances[plan.account] - kAccounts[plan.account].opening_cents;
      if (amount <= 0) continue;
      // Cash goes to kSafe, and every other swept account goes to kBank.
      const auto target = plan.account == kCash ? kSafe : kBank;
      const auto id = random.uuid(), debit = random.uuid(), credit = random.uuid();
      const auto event_id = write_event(id, "transfer", at);
      // The transfer row names both entries, and the debit and credit share its id and event.
      transfer.run(id, accounts[plan.account], accounts[target], amount, debit, credit, event_id);
      entry.run(debit, accounts[plan.account], std::nullopt, "transfer", -amount, std::nullopt, date,
                "Transferência semanal", std::nullopt, id, event_id, when);
      entry.run(credit, accounts[target], std::nullopt, "transfer", amount, std::nullopt, date,
                "Transferência semanal", std::nullopt, id, event_id, when);
      balances[plan.account] -= amount;
      balances[target] += amount;
      continue;
    }
    // Receivables add to the account and payables take away from it.
    const auto signed_cents = plan.receivable ? plan.amount : -plan.amount;
    // Writes one payment entry and its details and updates the balance. Pix payments get a
    // reference of "E" and a number from 10'000'000 up; other methods get an empty one.
    const auto pay = [&](const LocalMoment& moment) {
      const auto id = random.uuid();
      const auto event_id = write_event(plan.title_id, "payment", moment);
      entry.run(id, accounts[plan.account], plan.title_id, "payment", signed_cents, plan.amount, date, plan.notes,
                std::nullopt, std::nullopt, event_id, stored_instant(moment));
      details.run(id, local_with_offset(moment), plan.method,
                  std::string_view(plan.method) == "pix" ? "E" + std::to_string(10'000'000 + random.below(89'999'999)) : "");
      balances[plan.account] += signed_cents;
      return id;
    };
    const auto paid = pay(at);
    // The reversal comes 20 minutes later. It negates both the signed and amount cents and points
    // at the first payment through reverses_id. The payment is then made again 5 minutes after it,
    // and all three keep the plan's entry_date.
    if (plan.reversed) {
      const auto moment = later(at, 20);
      const auto event_id = write_event(plan.title_id, "payment_reversal", moment);
      const auto id = random.uuid();
      entry.run(id, accounts[plan.account], plan.title_id, "payment_reversal", -signed_cents, -plan.amount, date,
                "Estorno: lançado na conta errada", paid, std::nullopt, event_id, stored_instant(moment));
      details.run(id, local_with_offset(moment), plan.method, "");
      balances[plan.account] -= signed_cents;
      pay(later(moment, 5));
    }
    if (std::string_view(plan.method) == "credit_card" || std::string_view(plan.method) == "debit_card") {
      // The acquirer's fee, taken from what it pays.
      const auto fee = std::max<std::int64_t>(1, plan.amount * (std::string_view(plan.method) == "credit_card" ? 299 : 139) / 10000);
      const auto moment = later(at, 1);
      const auto event_id = write_event(accounts[plan.account], "adjustment", moment);
      entry.run(random.uuid(), accounts[plan.account], std::nullopt, "adjustment", -fee, std::nullopt, date,
                "Taxa da operadora", std::nullopt, std::nullopt, event_id, stored_instant(moment));
      balances[plan.account] -= fee;
    }
  }
}

}  // namespace velno::workshop
