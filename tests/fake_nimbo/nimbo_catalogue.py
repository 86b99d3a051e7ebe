"""The cloud-dictionary catalogue as the fake knows it: a few subjects, regions and
dictionaries, the four query commands (100807, 100818, 6027, 6028) and the
dictionary ZIP files at /dict/<id>.zip."""

import io
import re
import zipfile

import AreaThesaurusCtg_pb2
import AreaThesaurusRes_pb2
import Thesaurus_pb2
from nimbo_envelope import SHORT_ENVELOPE, check_expected_uid, envelope_dict, expect_fields, fill_reply_base

# Where /dict/ is served; fake_nimbo.py sets it once its plain listener is up.
HTTP_BASE = "http://127.0.0.1:0"

DICTIONARIES = {
    "567": {"name": "网络游戏", "version": "3", "wordCount": "1200"},
    "568": {"name": "单机游戏", "version": "1", "wordCount": "800"},
    "569": {"name": "游戏术语", "version": "2", "wordCount": "300"},
    "701": {"name": "北京地名", "version": "5", "wordCount": "4000"},
    "702": {"name": "北京公交", "version": "1", "wordCount": "900"},
    "801": {"name": "上海地名", "version": "4", "wordCount": "3500"},
    # For the settings program: one the engine reads, two archives it must refuse,
    # an id that is no file name.
    "9001": {"name": "塔文测试词库", "version": "1", "wordCount": "1"},
    "9002": {"name": "超大词库,含逗号", "version": "1", "wordCount": "2"},
    "9003": {"name": "双文件词库", "version": "1", "wordCount": "3"},
    "../x": {"name": "路径词库", "version": "1", "wordCount": "4"},
}
# Subject (catPath) -> categories, each a list of dictionary ids; 12 is "推荐".
SUBJECTS = {"6": [["567", "568"], ["569"]], "12": [["9001", "9002", "9003"], ["../x", "567"]]}
# A word no other dictionary has, in the engine's text form (word TAB pinyin TAB weight).
TYPEABLE_WORD = "塔文秘词"
TYPEABLE_KEYS = "tawenmici"
TYPEABLE_DICTIONARY = ("%s\tta wen mi ci\t1000000\n" % TYPEABLE_WORD).encode()
# One byte over the 1 MiB an entry may hold.
OVERSIZED_ENTRY = 1048576 + 1
REGIONS = [("1001", "北京", ["701", "702"]), ("1002", "上海", ["801"])]


def dictionary(res_id):
    info = dict(DICTIONARIES.get(res_id, {"name": "", "version": "", "wordCount": ""}))
    info["resId"] = res_id
    info.setdefault("linkUrl", "%s/dict/%s.zip" % (HTTP_BASE, res_id))
    info.setdefault("backupLinkUrl", "%s/dict/%s.zip?backup=1" % (HTTP_BASE, res_id))
    return info


def _entries(res_id):
    if res_id == "9001":
        return [("9001.bin", TYPEABLE_DICTIONARY)]
    if res_id == "9002":
        return [("9002.bin", b"a" * OVERSIZED_ENTRY)]
    if res_id == "9003":
        return [("9003.bin", TYPEABLE_DICTIONARY), ("../../escape.bin", TYPEABLE_DICTIONARY)]
    return [("%s.bin" % res_id, b"KDIC\x00\x01\x02" + res_id.encode() + bytes(range(256)))]


def dictionary_zip(res_id):
    """A deterministic ZIP holding "<id>.bin" with binary content, zero bytes included
    (the settings program's fixtures hold what _entries says)."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, content in _entries(res_id):
            z.writestr(zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0)), content)
    return out.getvalue()


def dictionary_file(path):
    """(status, body) for GET /dict/<id>.zip."""
    match = re.fullmatch(r"/dict/(\d+)\.zip", path)
    if not match or match.group(1) not in DICTIONARIES:
        return 404, b"no such dictionary"
    return 200, dictionary_zip(match.group(1))


def _envelope(base, violations, script, cmd):
    env = envelope_dict(base)
    expect_fields(env, violations, SHORT_ENVELOPE, set(SHORT_ENVELOPE) | {"uid"}, cmd)
    check_expected_uid(env, violations, script)
    return env


def _field(request, name, violations, must_be_set=True):
    if request.HasField(name):
        return getattr(request, name)
    if must_be_set:
        violations.append("field %s not sent" % name)
    return None


def _fill_item(item, info):
    for name in ("resId", "name", "version", "wordCount", "linkUrl", "backupLinkUrl"):
        if info.get(name) is not None:
            setattr(item, name, info[name])


# ---- one page of a subject (100807) -------------------------------------------------

def page_check(request, violations, script):
    env = _envelope(request.base, violations, script, "100807")
    if request.HasField("isValidateIP"):
        violations.append("isValidateIP must not be set")
    entry = {"envelope": env, "moreId": _field(request, "moreId", violations),
             "size": _field(request, "size", violations), "catPath": _field(request, "catPath", violations)}
    script.setdefault("catPath", entry["catPath"])  # the reply answers the subject asked for
    return entry


def page_reply(plan):
    reply = Thesaurus_pb2.ThesaurusResponse()
    fill_reply_base(reply, plan)
    cats = plan.get("cats")
    if cats is None:
        cats = [[dictionary(i) for i in ids] for ids in SUBJECTS.get(plan.get("catPath", "6"), [])]
    for number, items in enumerate(cats):
        cat = reply.cat.add()
        cat.catId = str(number + 1)
        cat.name = "cat%d" % (number + 1)
        for info in items:
            _fill_item(cat.res.add(), info)
        # A sub-category that a page must not list.
        _fill_item(cat.subCat.add().res.add(), dictionary("801"))
    if plan.get("isEnd", 1) is not None:
        reply.isEnd = plan.get("isEnd", 1)
    return reply.SerializeToString()


# ---- dictionaries by id (100818) ----------------------------------------------------

def by_id_check(request, violations, script):
    env = _envelope(request.base, violations, script, "100818")
    script.setdefault("ids", list(request.resId))
    return {"envelope": env, "resIds": list(request.resId)}


def by_id_reply(plan):
    reply = Thesaurus_pb2.ThesaurusResResponse()
    fill_reply_base(reply, plan)
    items = plan.get("res")
    if items is None:
        items = [dictionary(i) for i in plan.get("ids", ["567"]) if i in DICTIONARIES]
    for info in items:
        _fill_item(reply.res.add(), info)
    return reply.SerializeToString()


# ---- regional categories (6027) -----------------------------------------------------

def regions_check(request, violations, script):
    env = _envelope(request.base, violations, script, "6027")
    if request.HasField("cityId"):
        violations.append("cityId must not be set")
    return {"envelope": env, "ctgId": _field(request, "ctgId", violations)}


def regions_reply(plan):
    reply = AreaThesaurusCtg_pb2.AreaThesaurusCtgResponse()
    fill_reply_base(reply, plan)
    ctgs = plan.get("ctgs")
    if ctgs is None:
        ctgs = [{"ctgId": c, "name": n, "resSize": len(ids)} for c, n, ids in REGIONS]
    for info in ctgs:
        ctg = reply.ctgs.add()
        ctg.ctgId = info["ctgId"]
        ctg.name = info["name"]
        ctg.resSize = info["resSize"]
    reply.topRes.resId = "999"
    return reply.SerializeToString()


# ---- regional dictionaries of one category (6028) -----------------------------------

def region_check(request, violations, script):
    env = _envelope(request.base, violations, script, "6028")
    entry = {"envelope": env, "ctgId": _field(request, "ctgId", violations),
             "categoryId": _field(request, "categoryId", violations)}
    script.setdefault("region", entry["categoryId"])
    return entry


def region_reply(plan):
    reply = AreaThesaurusRes_pb2.AreaThesaurusResResponse()
    fill_reply_base(reply, plan)
    if plan.get("noCtg"):
        return reply.SerializeToString()
    reses = plan.get("reses")
    if reses is None:
        reses = [dictionary(i) for i in dict((c, ids) for c, _, ids in REGIONS).get(plan.get("region", "1001"), [])]
    reply.ctg.ctgId = plan.get("region", "1001")
    for info in reses:
        _fill_item(reply.ctg.reses.add(), info)
    return reply.SerializeToString()


COMMANDS = {
    "100807": {"path": "/resource/do", "version": "3.0", "request": Thesaurus_pb2.ThesaurusRequest,
               "check": page_check, "reply": page_reply, "default": {}},
    "100818": {"path": "/resource/do", "version": "3.0", "request": Thesaurus_pb2.ThesaurusResRequest,
               "check": by_id_check, "reply": by_id_reply, "default": {}},
    "6027": {"path": "/resource/do", "version": "3.0", "request": AreaThesaurusCtg_pb2.AreaThesaurusCtgRequest,
             "check": regions_check, "reply": regions_reply, "default": {}},
    "6028": {"path": "/resource/do", "version": "3.0", "request": AreaThesaurusRes_pb2.AreaThesaurusResRequest,
             "check": region_check, "reply": region_reply, "default": {}},
}
