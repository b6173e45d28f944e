/*
 * Runs set or import on one unit and turns what happened into the command line's result. apply_job
 * copies the options into an ApplyRequest and hands it to fleet::apply_settings. reported then
 * maps the outcome's end to a result. Ends that stop before writing give failed, silent or
 * interrupted results, mostly with "written" 0. A dry run gets its old-to-new list. A completed
 * write records what was sent, and verified adds the read-back comparison when one was asked for.
 */
#include "cli/apply_job.h"

#include <QJsonArray>

#include "cli/settings_reading.h"
#include "link/net/latin1.h"

namespace veltra::cli {
namespace {

using link::Code;
using Outcome = fleet::ApplyOutcome;

// One JSON entry and one line per setting that the read-back found
// different or without a reply.
QJsonArray read_back_differences(const Outcome& o, bool show_secrets, std::vector<std::string>& lines) {
  QJsonArray differences;
  // differing holds each setting the read-back found wrong or unanswered; every one yields one
  // JSON entry and one line.
  for (Code code : o.differing) {
    const link::Setting& info = *link::find_setting(code);
    // A setting with no reply to the read-back has no unit value to show, so only the written
    // value goes into its entry.
    const bool missing = holds(o.after.missing, code);
    QJsonObject d;
    d.insert("setting", net::from_latin1(info.key));
    // Secret values are left out of the JSON unless --show-secrets was given; shown applies the
    // same rule to the text lines.
    const bool secret = info.secret && !show_secrets;
    if (!secret) d.insert("wrote", value_json(o.wanted, code));
    if (missing) {
      lines.push_back(std::string(info.key) + ": no reply to the read-back");
    } else {
      if (!secret) d.insert("unit", value_json(o.after.settings, code));
      lines.push_back(std::string(info.key) + ": wrote " + shown(o.wanted, code, show_secrets) + ", unit has " +
                      shown(o.after.settings, code, show_secrets));
    }
    differences.append(d);
  }
  return differences;
}

UnitResult verified(UnitResult r, const Outcome& o, bool show_secrets) {
  switch (o.read_back) {
    case Outcome::ReadBack::NotAsked: return r;
    case Outcome::ReadBack::Stopped: return interrupted("stopped while reading; not verified");
    // The write commands went out, but nothing confirms them, so the unit fails.
    case Outcome::ReadBack::Silent: return failed("13 write commands sent, but the read-back got no response");
    case Outcome::ReadBack::Done: break;
  }
  std::vector<std::string> lines;
  const QJsonArray differences = read_back_differences(o, show_secrets, lines);
  // "verified" is true only when no setting differed or went unanswered.
  r.json.insert("verified", differences.isEmpty());
  r.json.insert("differences", differences);
  // Changed is what the read-back showed: a new value the unit now holds.
  std::vector<Code> confirmed;
  // A change counts as confirmed only if the read-back did not flag it: changed {A, B} with
  // differing {B} gives confirmed {A}.
  for (Code code : o.changed)
    if (!holds(o.differing, code)) confirmed.push_back(code);
  r.json.insert("confirmed", names_json(confirmed));
  // When every changed setting also differs, no "changed" line is printed; the difference lines
  // below speak for them.
  if (o.changed.empty()) {
    r.lines.push_back("no value changed");
  } else if (!confirmed.empty()) {
    r.lines.push_back("changed " + names_text(confirmed));
  }
  if (differences.isEmpty()) {
    r.lines.push_back("read back: all settings match");
    return r;
  }
  // Any difference fails the unit with kExitFailed, even though all writes were sent.
  r.status = UnitStatus::Failed;
  r.exit_code = kExitFailed;
  r.lines.push_back("read back: " + std::to_string(differences.size()) +
                    (differences.size() == 1 ? " setting differs" : " settings differ"));
  r.lines.insert(r.lines.end(), lines.begin(), lines.end());
  return r;
}

// What would change, as old -> new per setting.
UnitResult dry_run(const Outcome& o, bool show_secrets) {
  UnitResult r;
  QJsonArray changes;
  r.lines.push_back(o.changed.empty()
                        ? "dry run: nothing would change"
                        : "dry run: " + std::to_string(o.changed.size()) +
                              (o.changed.size() == 1 ? " setting would change" : " settings would change"));
  for (Code code : o.changed) {
    const link::Setting& info = *link::find_setting(code);
    QJsonObject c;
    c.insert("setting", net::from_latin1(info.key));
    if (!info.secret || show_secrets) {
      c.insert("old", value_json(o.before.settings, code));
      c.insert("new", value_json(o.wanted, code));
    }
    changes.append(c);
    r.lines.push_back(std::string(info.key) + ": " + shown(o.before.settings, code, show_secrets) + " \u2192 " +
                      shown(o.wanted, code, show_secrets));
  }
  r.json.insert("changes", changes);
  // A dry run writes nothing, and callers check that "written" is 0 to know this.
  r.json.insert("written", 0);
  if (!o.kept.empty()) r.json.insert("kept", names_json(o.kept));
  return r;
}

UnitResult reported(const Outcome& o, const ApplyOptions& apply) {
  switch (o.end) {
    case Outcome::End::Silent: return silent();
    case Outcome::End::StoppedReading: return interrupted("stopped while reading; nothing written");
    case Outcome::End::OtherUnit: {
      UnitResult r = failed(o.refusal + "; nothing written");
      r.json.insert("written", 0);
      return r;
    }
    case Outcome::End::UnfitIdentity: {
      // An identity that does not fit is a fault of the input file, hence kExitBadFile rather than
      // a plain failure.
      UnitResult r = failed(apply.identity.unfit_reason + "; nothing written", kExitBadFile);
      r.json.insert("written", 0);
      return r;
    }
    case Outcome::End::UnknownValues: {
      UnitResult r = failed("no reply for " + names_text(o.unknown) + "; nothing written");
      r.json.insert("missing", names_json(o.unknown));
      r.json.insert("written", 0);
      return r;
    }
    case Outcome::End::DryRun: return dry_run(o, apply.show_secrets);
    case Outcome::End::StoppedWriting: {
      // sent out of total tells how far the write got, since the unit may now hold a mix of old
      // and new values.
      UnitResult r = interrupted("stopped after " + std::to_string(o.sent) + " of " + std::to_string(o.total) +
                                 " write commands; the unit may hold part of the new settings");
      r.json.insert("written", static_cast<int>(o.sent));
      return r;
    }
    case Outcome::End::Written: break;
  }
  // A unit does not answer a write: without a read-back, what went out is
  // all that is known, and a lost datagram leaves the old value in place.
  UnitResult r;
  r.json.insert("written", static_cast<int>(o.sent));
  r.json.insert("sent", names_json(o.changed));
  // The same list under the name scripts have read; "confirmed" says what a read-back showed.
  r.json.insert("changed", names_json(o.changed));
  if (!o.kept.empty()) r.json.insert("kept", names_json(o.kept));
  r.lines.push_back(std::to_string(o.sent) + " write commands sent");
  // This note is printed only without a read-back; with one, verified reports what the unit
  // actually holds.
  if (o.read_back == Outcome::ReadBack::NotAsked)
    r.lines.push_back(o.changed.empty() ? "no value differed from the unit's"
                                        : "sent new " + names_text(o.changed) + "; not read back");
  return verified(std::move(r), o, apply.show_secrets);
}

}  // namespace

UnitResult apply_job(fleet::UnitContext& unit, const FleetOptions& options, const Changes& asked,
                     const ApplyOptions& apply, std::vector<Code>* kept_out) {
  fleet::ApplyRequest request;
  request.changes = asked;
  request.identity = apply.identity;
  request.verify = apply.verify;
  request.dry_run = apply.dry_run;
  request.attempts = options.attempts;
  request.audit = apply.audit;
  request.notes = apply.notes;
  const auto outcome = fleet::apply_settings(unit, request);
  // apply_settings could not even form the request, which is reported as a bad-input failure.
  if (!outcome) return failed(outcome.error(), kExitBadFile);
  // kept is passed back before the outcome is reported, whatever end the outcome had.
  if (kept_out) *kept_out = outcome->kept;
  return reported(*outcome, apply);
}

}  // namespace veltra::cli
