"""A suite's cases run one after the other, each reported."""

import time

from .processes import Failure, stop_all


def _run_each(cases):
    passed = failed = 0
    for name, case in cases:
        begun = time.monotonic()
        try:
            what = case()
            passed += 1
            detail = f": {what}" if isinstance(what, str) else ""
            print(f"PASS {name}{detail} ({time.monotonic() - begun:.1f} s)", flush=True)
        except Failure as failure:
            failed += 1
            print(f"FAIL {name}: {failure}", flush=True)
    return passed, failed


def run_cases(cases):
    """Runs (name, callable) pairs, each to its end; prints PASS (with what
    the case returned, if anything) or FAIL per case, then the closing
    count. Returns the exit status."""
    passed, failed = _run_each(cases)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


def run_cases_in(session, cases):
    """The same, for cases that share one session: started before the first,
    stopped after the last, and nothing the cases started left running. A
    session that cannot start, or a run where no case passed, fails."""
    begun = time.monotonic()
    passed = failed = 0
    try:
        session.start()
        passed, failed = _run_each(cases)
    except Failure as failure:
        failed += 1
        print(f"FAIL setting up: {failure}", flush=True)
    finally:
        try:
            session.stop()
        except Failure as failure:
            failed += 1
            print(f"FAIL stopping the session: {failure}", flush=True)
    left = stop_all()
    if left:
        failed += 1
        print(f"FAIL nothing left running after the cases: {left}", flush=True)
    print(f"{passed} passed, {failed} failed ({time.monotonic() - begun:.0f} s)")
    return 1 if failed or not passed else 0
