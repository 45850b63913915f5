#include "SQLKit/Analysis/JavaScriptRuleRunner.h"

#include "SQLKit/Analysis/AnalysisContext.h"
#include "SQLKit/Lexing/Lexer.h"

#include <JavaScriptCore/JavaScript.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <future>
#include <mutex>
#include <pthread.h>
#include <semaphore>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

// The packed context of one run, shared by its evaluations and made in two halves. The tokens are
// made from the text alone, by the thread that waits for the rules while the first engine starts, or
// else by the first evaluation that reads them: lexing again takes about a millisecond, and it lets
// the engine make the rule's tokens while the analysis is still building its own context. The
// statements and schema come from the analysis when it has them.
struct JavaScriptRuleRunner::StagedContext {
    // Made whole at once.
    explicit StagedContext(std::shared_ptr<const PackedContext> whole)
        : m_whole(std::move(whole)) {}
    // Made over `text`, waiting for the rest.
    explicit StagedContext(QString text) { m_parts.text = std::move(text); }

    // The text, kinds and spans.
    const PackedContext& tokens() {
        if (m_whole) return *m_whole;
        std::call_once(m_lexed, [this] {
            const QString text = m_parts.text; // packing writes the text it is given
            packTokens(text, Lexer::tokenize(text), m_parts);
        });
        return m_parts;
    }
    // The statements and schema; waits for them, none when the analysis gave up on the run.
    const PackedContext* rest() {
        if (m_whole) return m_whole.get();
        std::unique_lock guard(m_lock);
        m_given.wait(guard, [this] { return m_provided || m_abandoned; });
        return m_provided ? &m_parts : nullptr;
    }
    void provide(const AnalysisContext& ctx) {
        PackedContext rest;
        packStatements(ctx, rest);
        {
            std::lock_guard guard(m_lock);
            if (m_provided || m_abandoned) return;
            m_parts.statements = std::move(rest.statements);
            m_parts.statementKinds = std::move(rest.statementKinds);
            m_parts.schemaJSON = std::move(rest.schemaJSON);
            m_provided = true;
        }
        m_given.notify_all();
    }
    void abandon() {
        {
            std::lock_guard guard(m_lock);
            if (m_provided) return;
            m_abandoned = true;
        }
        m_given.notify_all();
    }

private:
    std::shared_ptr<const PackedContext> m_whole;
    // The tokens are written once under `m_lexed`, the rest under `m_lock`: readers of either half
    // never see the other being written.
    PackedContext m_parts;
    std::once_flag m_lexed;
    std::mutex m_lock;
    std::condition_variable m_given;
    bool m_provided = false;
    bool m_abandoned = false;
};

namespace {

constexpr qsizetype maxScriptTextLength = 1'000'000;
constexpr size_t stackSize = 8 * 1024 * 1024;
constexpr auto contextWait = std::chrono::seconds(3);
const QString terminated = u"JavaScript execution terminated"_s;

// Exported by JavaScriptCore but not declared in its public headers; looked up once.
using ShouldTerminate = bool (*)(JSContextRef, void*);
using SetLimit = void (*)(JSContextGroupRef, double, ShouldTerminate, void*);

SetLimit setLimit() {
    static const SetLimit f =
        reinterpret_cast<SetLimit>(dlsym(RTLD_DEFAULT, "JSContextGroupSetExecutionTimeLimit"));
    return f;
}

qint64 wholeMilliseconds(std::chrono::nanoseconds d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// What the evaluating thread and the waiting thread share. The thread holds it until it ends, so
// nothing it reads is freed under it even when the wait gave up long ago.
struct Job {
    QString source;
    QString contextJSON;
    // When set, the context is made from this rather than from the JSON.
    std::shared_ptr<JavaScriptRuleRunner::StagedContext> packed;
    double engineLimit = 2.0; // seconds
    std::binary_semaphore ready{0};
    std::binary_semaphore finished{0};
    std::mutex lock;
    std::optional<JavaScriptRuleRunner::Evaluation> result;

    void store(JavaScriptRuleRunner::Evaluation e) {
        std::lock_guard guard(lock);
        result = std::move(e);
    }
};

JavaScriptRuleRunner::Evaluation failed(QString why) {
    JavaScriptRuleRunner::Evaluation e;
    e.kind = JavaScriptRuleRunner::Evaluation::Kind::failed;
    e.failure = std::move(why);
    return e;
}

// An owned JSString made from UTF-16, so offsets stay UTF-16 and lone surrogates survive.
struct JSText {
    JSStringRef ref;
    explicit JSText(QStringView s)
        : ref(JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(s.utf16()), size_t(s.size()))) {}
    ~JSText() { JSStringRelease(ref); }
    JSText(const JSText&) = delete;
    JSText& operator=(const JSText&) = delete;
};

QString toQString(JSStringRef s) {
    return QString(reinterpret_cast<const QChar*>(JSStringGetCharactersPtr(s)),
                   qsizetype(JSStringGetLength(s)));
}

std::optional<QString> textOf(JSContextRef ctx, JSValueRef value) {
    if (!value) return std::nullopt;
    JSValueRef exception = nullptr;
    JSStringRef s = JSValueToStringCopy(ctx, value, &exception);
    if (!s) return std::nullopt;
    QString out = toQString(s);
    JSStringRelease(s);
    if (exception) return std::nullopt;
    return out;
}

// The exception's text, and the line in the rule's own source when it names one.
QString describe(JSContextRef ctx, JSValueRef exception, int lineOffset) {
    QString out = textOf(ctx, exception).value_or(u"exception"_s);
    if (JSValueIsObject(ctx, exception)) {
        JSObjectRef object = JSValueToObject(ctx, exception, nullptr);
        const JSText lineKey(u"line");
        JSValueRef line = object ? JSObjectGetProperty(ctx, object, lineKey.ref, nullptr) : nullptr;
        if (line && JSValueIsNumber(ctx, line)) {
            const double n = JSValueToNumber(ctx, line, nullptr);
            if (n > lineOffset) out += u" (line "_s + QString::number(qint64(n) - lineOffset) + u')';
        }
    }
    return out;
}

JSValueRef evaluateScript(JSContextRef ctx, QStringView script, JSValueRef* exception,
                          std::optional<QStringView> sourceName = std::nullopt) {
    const JSText text(script);
    if (sourceName) {
        const JSText name(*sourceName);
        return JSEvaluateScript(ctx, text.ref, nullptr, name.ref, 1, exception);
    }
    return JSEvaluateScript(ctx, text.ref, nullptr, nullptr, 1, exception);
}

JSValueRef call(JSContextRef ctx, JSValueRef function, std::initializer_list<JSValueRef> arguments,
                JSValueRef* exception) {
    if (!function || !JSValueIsObject(ctx, function)) return nullptr;
    JSObjectRef f = JSValueToObject(ctx, function, exception);
    if (!f || !JSObjectIsFunction(ctx, f)) return nullptr;
    return JSObjectCallAsFunction(ctx, f, nullptr, arguments.size(), std::data(arguments), exception);
}

// Parses the JSON, gives each statement its slice of the tokens and freezes everything. The
// freezing walks the known shape: a generic walk over every key costs several times as much on a
// long script.
// The compact form's tokens are made here with the JSON form's keys in its order, so that a rule
// cannot tell the two forms apart. The statements are made afresh rather than edited: deleting
// their place keys would turn each into a slow dictionary object. The slices are cut before the
// token array is frozen, since freezing an array moves its elements into a slower store.
const QString contextBuilder = uR"((function (json) {
  'use strict';
  const freeze = Object.freeze;
  const c = JSON.parse(json);
  let tokens = c.tokens;
  if (tokens === undefined) {
    const text = c.text, names = c.kindNames, kinds = c.kinds, spans = c.spans;
    const stringKind = c.stringKind, commentKind = c.commentKind;
    const count = kinds.length;
    tokens = new Array(count);
    for (let i = 0; i < count; i++) {
      const k = kinds.charCodeAt(i) - 97, offset = spans[2 * i], length = spans[2 * i + 1];
      tokens[i] = freeze({kind: names[k], text: text.substring(offset, offset + length), offset: offset,
                          length: length, isString: k === stringKind, isComment: k === commentKind});
    }
  } else {
    for (let i = 0; i < tokens.length; i++) freeze(tokens[i]);
  }
  const statements = [];
  for (const s of c.statements)
    statements.push(freeze({offset: s.offset, length: s.length, kind: s.kind,
                            tokens: freeze(tokens.slice(s.first, s.first + s.count))}));
  freeze(tokens);
  freeze(statements);
  if (c.schema !== null) {
    for (const t of c.schema.tables) {
      for (const column of t.columns) freeze(column);
      freeze(t.columns);
      freeze(t);
    }
    freeze(c.schema.tables);
    freeze(c.schema);
  }
  return freeze({text: c.text, tokens: tokens, statements: statements, schema: c.schema});
}))"_s;

// Makes the context from the packed form, in two calls: the first takes the tokens and gives the
// function that takes the statements and schema and gives the context, so that the tokens can be made
// while the analysis is still splitting the statements. Each part is made when first read, through a
// getter that keeps what it made, so that a rule pays only for what it reads; the parts the rule's
// source names are read here, before the rule's time starts. The tokens are made in an array of our
// own and the rules get a frozen copy: slicing a frozen array, as each statement's tokens do, is slow,
// since freezing an array moves its elements into a slower store. The getters stand where the JSON
// form has its values, in its order, so that keys, JSON.stringify and strict-mode writes behave alike.
// A token whose text an earlier token has shares that token's string rather than cutting its own.
const QString packedContextBuilder = uR"((function (text, kinds, spans, firsts, names, stringKind,
                 commentKind, readsTokens) {
  'use strict';
  const freeze = Object.freeze;
  let plain, tokens;
  const plainTokens = () => {
    if (plain === undefined) {
      const count = kinds.length;
      plain = new Array(count);
      for (let i = 0; i < count; i++) {
        const k = kinds[i], offset = spans[2 * i], length = spans[2 * i + 1], first = firsts[i];
        plain[i] = freeze({kind: names[k],
                           text: first === i ? text.substring(offset, offset + length) : plain[first].text,
                           offset: offset, length: length, isString: k === stringKind,
                           isComment: k === commentKind});
      }
    }
    return plain;
  };
  const frozenTokens = () => {
    if (tokens === undefined) tokens = freeze(plainTokens().slice());
    return tokens;
  };
  if (readsTokens) frozenTokens();
  return function (units, unitKinds, schemaJSON, readsStatements, readsSchema) {
    let statements, schema, schemaMade = false;
    const statement = i => {
      const at = 5 * i, first = units[at + 2], end = first + units[at + 3];
      let slice;
      return freeze({offset: units[at], length: units[at + 1],
                     kind: unitKinds.substring(i === 0 ? 0 : units[at - 1], units[at + 4]),
                     get tokens() {
                       if (slice === undefined) slice = freeze(plainTokens().slice(first, end));
                       return slice;
                     }});
    };
    const context = freeze({
      text: text,
      get tokens() { return frozenTokens(); },
      get statements() {
        if (statements === undefined) {
          const count = units.length / 5, out = new Array(count);
          for (let i = 0; i < count; i++) out[i] = statement(i);
          statements = freeze(out);
        }
        return statements;
      },
      get schema() {
        if (!schemaMade) {
          schema = JSON.parse(schemaJSON);
          if (schema !== null) {
            for (const t of schema.tables) {
              for (const column of t.columns) freeze(column);
              freeze(t.columns);
              freeze(t);
            }
            freeze(schema.tables);
            freeze(schema);
          }
          schemaMade = true;
        }
        return schema;
      }});
    if (readsStatements)
      for (const s of context.statements) if (readsTokens) s.tokens;
    if (readsSchema) context.schema;
    return context;
  };
}))"_s;

// A typed array of the engine's holding a copy of `values`.
template <typename T>
JSObjectRef typedArray(JSContextRef ctx, JSTypedArrayType type, const std::vector<T>& values,
                       JSValueRef* exception) {
    JSObjectRef array = JSObjectMakeTypedArray(ctx, type, values.size(), exception);
    if (!array || values.empty()) return array;
    void* bytes = JSObjectGetTypedArrayBytesPtr(ctx, array, exception);
    if (!bytes) return nullptr;
    std::memcpy(bytes, values.data(), values.size() * sizeof(T));
    return array;
}

// Whether a rule's source names a part of the context; a rule that reaches a part another way
// still gets it, only made on its own time.
bool mentions(const QString& source, QStringView part) {
    return source.contains(part);
}

JSValueRef buildPacked(JSContextRef ctx, JavaScriptRuleRunner::StagedContext& staged, const QString& source,
                       JSValueRef* exception) {
    JSValueRef builder = evaluateScript(ctx, packedContextBuilder, exception);
    if (*exception) return nullptr;
    const JavaScriptRuleRunner::PackedContext& t = staged.tokens();
    std::vector<JSValueRef> kindNames;
    for (int k = 0; k <= int(TokenKind::batchSeparator); ++k) {
        const JSText name(JavaScriptRuleRunner::kindName(TokenKind(k)));
        kindNames.push_back(JSValueMakeString(ctx, name.ref));
    }
    JSObjectRef namesArray = JSObjectMakeArray(ctx, kindNames.size(), kindNames.data(), exception);
    JSObjectRef kinds = typedArray(ctx, kJSTypedArrayTypeUint8Array, t.kinds, exception);
    JSObjectRef spans = typedArray(ctx, kJSTypedArrayTypeInt32Array, t.spans, exception);
    JSObjectRef firsts = typedArray(ctx, kJSTypedArrayTypeInt32Array, t.firsts, exception);
    if (*exception || !namesArray || !kinds || !spans || !firsts) return nullptr;
    const JSText text(t.text);
    JSValueRef finish = call(ctx, builder,
                             {JSValueMakeString(ctx, text.ref), kinds, spans, firsts, namesArray,
                              JSValueMakeNumber(ctx, double(TokenKind::string)),
                              JSValueMakeNumber(ctx, double(TokenKind::comment)),
                              JSValueMakeBoolean(ctx, mentions(source, u"tokens"))},
                             exception);
    if (*exception || !finish) return nullptr;

    const JavaScriptRuleRunner::PackedContext* rest = staged.rest();
    if (!rest) return nullptr;
    JSObjectRef units = typedArray(ctx, kJSTypedArrayTypeInt32Array, rest->statements, exception);
    if (*exception || !units) return nullptr;
    const JSText unitKinds(rest->statementKinds), schema(rest->schemaJSON);
    return call(ctx, finish,
                {units, JSValueMakeString(ctx, unitKinds.ref), JSValueMakeString(ctx, schema.ref),
                 JSValueMakeBoolean(ctx, mentions(source, u"statements")),
                 JSValueMakeBoolean(ctx, mentions(source, u"schema"))},
                exception);
}

const QString resultText = u"(function (r) { return r === undefined ? 'null' : JSON.stringify(r); })"_s;

// Parses JSON text, a bare top-level value included; none when it isn't JSON.
std::optional<QJsonValue> parseJSON(const QString& text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text.toUtf8() + "]", &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

void runJob(Job& job) {
    using Evaluation = JavaScriptRuleRunner::Evaluation;
    JSContextGroupRef group = JSContextGroupCreate();
    JSGlobalContextRef ctx = group ? JSGlobalContextCreateInGroup(group, nullptr) : nullptr;
    if (!ctx) {
        job.store(failed(u"JavaScriptCore couldn't start"_s));
        job.ready.release();
        job.finished.release();
        if (group) JSContextGroupRelease(group);
        return;
    }
    if (const SetLimit limit = setLimit()) limit(group, std::max(job.engineLimit, 2.0), nullptr, nullptr);

    JSValueRef exception = nullptr;
    evaluateScript(ctx, u"delete globalThis.console; delete globalThis.WebAssembly;", &exception);
    exception = nullptr;
    JSValueRef context = nullptr;
    if (job.packed) {
        context = buildPacked(ctx, *job.packed, job.source, &exception);
    } else {
        JSValueRef builder = evaluateScript(ctx, contextBuilder, &exception);
        if (!exception) {
            const JSText json(job.contextJSON);
            context = call(ctx, builder, {JSValueMakeString(ctx, json.ref)}, &exception);
        }
    }
    job.ready.release();

    if (exception || !context || !JSValueIsObject(ctx, context)) {
        job.store(failed(u"the context couldn't be built"_s));
    } else {
        JSValueRef function = evaluateScript(ctx, job.source, &exception, u"rule.js");
        JSValueRef result = nullptr;
        if (!exception) result = call(ctx, function, {context, context}, &exception);
        if (exception) {
            job.store(failed(describe(ctx, exception, 1)));
        } else {
            JSValueRef stringify = evaluateScript(ctx, resultText, &exception);
            JSValueRef text =
                exception ? nullptr
                          : call(ctx, stringify, {result ? result : JSValueMakeUndefined(ctx)}, &exception);
            if (exception || !text || !JSValueIsString(ctx, text)) {
                job.store(failed(u"its result couldn't be read (it must be plain data)"_s));
            } else {
                Evaluation e;
                e.kind = Evaluation::Kind::value;
                e.value = parseJSON(textOf(ctx, text).value_or(QString()));
                job.store(std::move(e));
            }
        }
    }
    job.finished.release();
    JSGlobalContextRelease(ctx);
    JSContextGroupRelease(group);
}

void* threadMain(void* argument) {
    std::unique_ptr<std::shared_ptr<Job>> job(static_cast<std::shared_ptr<Job>*>(argument));
    runJob(**job);
    return nullptr;
}

bool startThread(const std::shared_ptr<Job>& job) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setstacksize(&attributes, stackSize);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto* held = new std::shared_ptr<Job>(job);
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, threadMain, held) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) delete held;
    return started;
}

} // namespace

bool JavaScriptRuleRunner::hasEngineTimeLimit() {
    return setLimit() != nullptr;
}

void JavaScriptRuleRunner::setUpEngine() {
    // The engine starts collecting after 1 MB and collects several times while a context of some
    // thousand lines is made (about 10 MB for 5,000 lines), each time pausing the rule's thread and
    // marking on other cores beside the analysis. The engines are short-lived, so the first
    // collection waits for 32 MB.
    if (!qEnvironmentVariableIsSet("JSC_smallHeapSize")) qputenv("JSC_smallHeapSize", "33554432");
}

namespace {

// Starts the job's thread on the rule's source; none when it couldn't start.
std::shared_ptr<Job> launch(const QString& source, std::shared_ptr<Job> job,
                            std::chrono::nanoseconds budget) {
    job->source = u"(function (context, ctx) {\n"_s + source +
                  u"\n;return typeof check === 'function' ? check(context) : undefined;\n})"_s;
    job->engineLimit = 2.0 * std::chrono::duration<double>(budget).count();
    return startThread(job) ? job : nullptr;
}

// Waits for a launched job: for its context, then for its rule within the budget.
JavaScriptRuleRunner::Evaluation await(const std::shared_ptr<Job>& job, std::chrono::nanoseconds budget) {
    using Evaluation = JavaScriptRuleRunner::Evaluation;
    if (!job) return failed(u"JavaScriptCore couldn't start"_s);
    Evaluation out;
    if (!job->ready.try_acquire_for(contextWait)) {
        out = failed(u"the script is too large to pass to JavaScript rules"_s);
    } else if (!job->finished.try_acquire_for(budget)) {
        out.kind = Evaluation::Kind::timedOut;
    } else {
        std::lock_guard guard(job->lock);
        if (!job->result)
            out = failed(u"no result"_s);
        else if (job->result->kind == Evaluation::Kind::failed && job->result->failure.contains(terminated))
            out.kind = Evaluation::Kind::timedOut;
        else
            out = *job->result;
    }
    out.worker = std::static_pointer_cast<const void>(job);
    return out;
}

JavaScriptRuleRunner::Evaluation evaluateJob(const QString& source, std::shared_ptr<Job> job,
                                             std::chrono::nanoseconds budget) {
    return await(launch(source, std::move(job), budget), budget);
}

std::shared_ptr<Job> launchStaged(const QString& source,
                                  std::shared_ptr<JavaScriptRuleRunner::StagedContext> context,
                                  std::chrono::nanoseconds budget) {
    auto job = std::make_shared<Job>();
    job->packed = std::move(context);
    return launch(source, std::move(job), budget);
}

// The same against a run's context, whose statements may still be on their way.
JavaScriptRuleRunner::Evaluation evaluateStaged(const QString& source,
                                                std::shared_ptr<JavaScriptRuleRunner::StagedContext> context,
                                                std::chrono::nanoseconds budget) {
    return await(launchStaged(source, std::move(context), budget), budget);
}

} // namespace

JavaScriptRuleRunner::Evaluation JavaScriptRuleRunner::evaluate(const QString& source,
                                                                const QString& contextJSON,
                                                                std::chrono::nanoseconds budget) {
    auto job = std::make_shared<Job>();
    job->contextJSON = contextJSON;
    return evaluateJob(source, std::move(job), budget);
}

JavaScriptRuleRunner::Evaluation JavaScriptRuleRunner::evaluate(const QString& source,
                                                                std::shared_ptr<const PackedContext> context,
                                                                std::chrono::nanoseconds budget) {
    return evaluateStaged(source, std::make_shared<StagedContext>(std::move(context)), budget);
}

namespace {

// The rules' evaluations in order, with the context already made when any of them needs it. Reads
// nothing of the analysis context, so it may run on a thread of its own.
CustomRuleOutcome evaluateAll(const std::vector<const CustomRuleSpec*>& kept,
                              const std::shared_ptr<JavaScriptRuleRunner::StagedContext>& context,
                              qsizetype textLength, const QHash<QString, AnalysisSeverity>& severities,
                              JavaScriptRuleSession& session, std::chrono::nanoseconds budget,
                              const CustomRuleSpec* launchedRule, std::shared_ptr<Job> launched) {
    using Evaluation = JavaScriptRuleRunner::Evaluation;
    // The launched engine reads the tokens once it has started, which takes longer than lexing the
    // text: this thread, idle until the rule's outcome, lexes them meanwhile.
    if (launched && context) context->tokens();
    CustomRuleOutcome outcome;
    const QString ms = QString::number(wholeMilliseconds(budget));
    for (const CustomRuleSpec* rule : kept) {
        if (auto problem = rule->problem()) {
            outcome.problems.push_back(*problem);
            continue;
        }
        if (session.isDisabled(*rule)) {
            outcome.problems.push_back(u"JavaScript rule '"_s + rule->id +
                                       u"' is disabled for this session: it ran over "_s + ms +
                                       u" ms. Edit the rule or restart the app to run it again."_s);
            continue;
        }
        const Evaluation e = rule == launchedRule
                                 ? await(std::exchange(launched, nullptr), budget)
                                 : evaluateStaged(rule->js.value_or(QString()), context, budget);
        switch (e.kind) {
        case Evaluation::Kind::value: {
            JavaScriptRuleRunner::Validated v = JavaScriptRuleRunner::validate(e.value, *rule, textLength);
            const auto configured = severities.constFind(rule->id.toUpper());
            for (AnalysisFinding& f : v.findings) {
                const AnalysisSeverity severity = configured != severities.constEnd()
                                                      ? configured.value()
                                                      : f.severity.value_or(rule->severity);
                if (severity != AnalysisSeverity::off) outcome.findings.emplace_back(std::move(f), severity);
            }
            outcome.problems += v.problems;
            break;
        }
        case Evaluation::Kind::failed:
            outcome.problems.push_back(u"JavaScript rule '"_s + rule->id + u"' failed: "_s + e.failure);
            break;
        case Evaluation::Kind::timedOut:
            session.disable(*rule);
            outcome.problems.push_back(u"JavaScript rule '"_s + rule->id + u"' took over "_s + ms +
                                       u" ms and was stopped; it's off for this session."_s);
            break;
        }
    }
    return outcome;
}

} // namespace

CustomRuleOutcome JavaScriptRuleRunner::run(const std::vector<CustomRuleSpec>& rules,
                                            const AnalysisContext& ctx,
                                            const QHash<QString, AnalysisSeverity>& severities,
                                            JavaScriptRuleSession& session, std::chrono::nanoseconds budget) {
    Pending pending = start(rules, ctx.text(), severities, session, budget);
    pending.provide(ctx);
    return pending.wait();
}

JavaScriptRuleRunner::Pending JavaScriptRuleRunner::start(const std::vector<CustomRuleSpec>& rules,
                                                          const QString& text,
                                                          const QHash<QString, AnalysisSeverity>& severities,
                                                          JavaScriptRuleSession& session,
                                                          std::chrono::nanoseconds budget) {
    Pending out;
    std::vector<const CustomRuleSpec*> kept;
    for (const CustomRuleSpec& r : rules)
        if (r.isJavaScript() && severities.value(r.id.toUpper(), r.severity) != AnalysisSeverity::off)
            kept.push_back(&r);
    if (kept.empty()) {
        out.m_outcome = [] { return CustomRuleOutcome{}; };
        return out;
    }
    if (text.size() > maxScriptTextLength) {
        CustomRuleOutcome outcome;
        outcome.problems.push_back(u"JavaScript rules skipped: the script is over "_s + QString::number(1) +
                                   u"M characters"_s);
        out.m_outcome = [outcome] { return outcome; };
        return out;
    }
    // The first rule to run is launched here rather than from the thread that waits for the rules, so
    // that its engine starts one thread start sooner. When no rule will run, none needs a context.
    const auto first = std::find_if(kept.begin(), kept.end(), [&](const CustomRuleSpec* r) {
        return !r->problem() && !session.isDisabled(*r);
    });
    const CustomRuleSpec* launchedRule = nullptr;
    std::shared_ptr<Job> launched;
    if (first != kept.end()) {
        out.m_context = std::make_shared<StagedContext>(text);
        launchedRule = *first;
        launched = launchStaged(launchedRule->js.value_or(QString()), out.m_context, budget);
    }
    auto pending = std::make_shared<std::future<CustomRuleOutcome>>(
        std::async(std::launch::async, evaluateAll, std::move(kept), out.m_context, text.size(), severities,
                   std::ref(session), budget, launchedRule, std::move(launched)));
    out.m_outcome = [pending] { return pending->get(); };
    return out;
}

JavaScriptRuleRunner::Pending::~Pending() {
    abandon();
}

void JavaScriptRuleRunner::Pending::abandon() {
    if (m_context) m_context->abandon();
}

// The statements are packed here, on the caller's thread, since the analysis context fills its views
// without locks.
void JavaScriptRuleRunner::Pending::provide(const AnalysisContext& ctx) {
    if (m_context) m_context->provide(ctx);
}

CustomRuleOutcome JavaScriptRuleRunner::Pending::wait() {
    abandon(); // a run never provided would otherwise wait for its context
    return m_outcome ? m_outcome() : CustomRuleOutcome{};
}

} // namespace orvek
