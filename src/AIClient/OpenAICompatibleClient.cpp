/*
 * Talks JSON over HTTP to a chat server: it lists models, fetches a whole reply or streams one in
 * pieces. Requests are built by request() and chatBody() and sent through the client's transport;
 * check() judges the status and piece() decodes each streamed line. The coroutines behind the
 * public methods take the client and the messages by value, since they go on after the method has
 * returned. Both chat paths try once more without the temperature when rejectsTemperature()
 * recognises the server's refusal.
 */
#include "AIClient/OpenAICompatibleClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// Decoding follows one rule: a required member must be there with its type; an optional one may
// be missing or null, but present with another type it fails the whole record.
enum class Member { Missing, Present, Wrong };

// Writes out only for Present, so the caller's initial value stands otherwise. When a string is
// asked for, {"content": null} is Missing and {"content": 5} is Wrong.
Member optionalMember(const QJsonObject& object, const QString& name, QJsonValue::Type type,
                      QJsonValue& out) {
    const QJsonValue value = object.value(name);
    if (value.isUndefined() || value.isNull()) return Member::Missing;
    if (value.type() != type) return Member::Wrong;
    out = value;
    return Member::Present;
}

std::optional<QJsonObject> jsonObject(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // An array or a bare value at the top level is refused just like broken JSON.
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

// "data": [{"id": "..."}] with every entry decodable.
std::optional<QStringList> decodeList(const QByteArray& body) {
    const auto root = jsonObject(body);
    if (!root) return std::nullopt;
    const QJsonValue data = root->value(u"data"_s);
    if (!data.isArray()) return std::nullopt;
    // An empty "data" array gives an empty list, which counts as a valid answer, unlike none.
    QStringList ids;
    for (const QJsonValue& entry : data.toArray()) {
        if (!entry.isObject()) return std::nullopt;
        const QJsonValue id = entry.toObject().value(u"id"_s);
        if (!id.isString()) return std::nullopt;
        ids.append(id.toString());
    }
    return ids;
}

// The first choice's content of {"choices": [{"message": {"content": ...}}]}; none when the record
// doesn't decode or has no choices.
std::optional<QString> decodeReply(const QByteArray& body) {
    const auto root = jsonObject(body);
    if (!root) return std::nullopt;
    const QJsonValue choices = root->value(u"choices"_s);
    if (!choices.isArray()) return std::nullopt;
    std::optional<QString> first;
    for (const QJsonValue& choice : choices.toArray()) {
        if (!choice.isObject()) return std::nullopt;
        const QJsonValue message = choice.toObject().value(u"message"_s);
        if (!message.isObject()) return std::nullopt;
        QJsonValue content;
        const Member member = optionalMember(message.toObject(), u"content"_s, QJsonValue::String, content);
        if (member == Member::Wrong) return std::nullopt;
        // Only the first choice's content is kept, yet the loop goes on, so a malformed later
        // choice still fails the record. Missing or null content becomes an empty reply, not a
        // failure.
        if (!first) first = member == Member::Present ? content.toString() : QString();
    }
    return first;
}

// QString compares UTF-16 units, which puts characters above U+FFFF too early: U+1F600 begins with
// the unit D83D and would sort before U+FF21. Whole code points give FF21 before 1F600.
bool lessByCodePoint(const QString& a, const QString& b) {
    const QList<uint> x = a.toUcs4();
    const QList<uint> y = b.toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

// Covers every Unicode space separator, U+00A0 among them, but no line breaks, which
// QString::trimmed would also remove.
bool isSpaceOrTab(QChar c) {
    return c == u' ' || c == u'\t' || (c.category() == QChar::Separator_Space);
}

// The result is a view into the caller's characters, so the string behind it must outlive it. For
// blank text the first loop runs to the end and the view is empty.
QStringView trimSpacesAndTabs(QStringView text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text[start]))
        ++start;
    while (end > start && isSpaceOrTab(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QCoro::Task<std::expected<QStringList, AIError>> listModels(OpenAICompatibleClient client) {
    const HTTPRequest request = client.request(u"models"_s, std::nullopt);
    auto sending = client.transport()->data(request);
    auto answer = co_await sending;
    if (!answer) co_return std::unexpected(answer.error());
    if (auto checked = OpenAICompatibleClient::check(answer->response, answer->body); !checked)
        co_return std::unexpected(checked.error());
    auto ids = decodeList(answer->body);
    if (!ids) co_return std::unexpected(AIError::invalidResponse(u"no model list"_s));
    // Ordering is by code point, so "Z" comes before "a". Duplicate ids are kept.
    std::stable_sort(ids->begin(), ids->end(), lessByCodePoint);
    co_return *ids;
}

// The client is held by reference across the await. That works because completeChat keeps its own
// copy and waits for this task before it ends.
QCoro::Task<std::expected<HTTPData, AIError>> sendChat(const OpenAICompatibleClient& client,
                                                       QByteArray body) {
    const HTTPRequest request = client.request(u"chat/completions"_s, std::move(body));
    auto sending = client.transport()->data(request);
    auto answer = co_await sending;
    if (!answer) co_return std::unexpected(answer.error());
    if (auto checked = OpenAICompatibleClient::check(answer->response, answer->body); !checked)
        co_return std::unexpected(checked.error());
    co_return std::move(*answer);
}

QCoro::Task<std::expected<QString, AIError>>
completeChat(OpenAICompatibleClient client, std::vector<ChatMessage> messages, std::optional<int> maxTokens) {
    auto body = client.chatBody(messages, false, maxTokens, true);
    if (!body) co_return std::unexpected(body.error());
    auto first = sendChat(client, *body);
    auto answer = co_await first;
    // At most one retry: the second body has no temperature, and its outcome, good or bad,
    // replaces the first.
    if (!answer && client.endpoint().temperature &&
        OpenAICompatibleClient::rejectsTemperature(answer.error())) {
        auto without = client.chatBody(messages, false, maxTokens, false);
        if (!without) co_return std::unexpected(without.error());
        auto second = sendChat(client, *without);
        answer = co_await second;
    }
    if (!answer) co_return std::unexpected(answer.error());
    auto content = decodeReply(answer->body);
    if (!content) co_return std::unexpected(AIError::invalidResponse(u"no choices"_s));
    co_return *content;
}

// Opens the streamed request: the line stream of a 2xx answer, else the body's failure.
QCoro::Task<std::expected<LineStream, AIError>>
openStream(OpenAICompatibleClient client, std::vector<ChatMessage> messages, bool withTemperature) {
    auto body = client.chatBody(messages, true, std::nullopt, withTemperature);
    if (!body) co_return std::unexpected(body.error());
    const HTTPRequest request = client.request(u"chat/completions"_s, *body);
    auto opening = client.transport()->lines(request);
    auto opened = co_await opening;
    if (!opened) co_return std::unexpected(opened.error());
    if (opened->response.status >= 200 && opened->response.status <= 299) co_return std::move(opened->lines);
    QString joined;
    // The body of a refused request arrives as lines too. Joining them without their breaks leaves
    // JSON readable, since line breaks between its tokens carry no meaning.
    while (auto line = co_await opened->lines.next()) {
        if (!*line) co_return std::unexpected(line->error());
        joined += **line;
    }
    auto checked = OpenAICompatibleClient::check(opened->response, joined.toUtf8());
    // check() uses the same range of 200 to 299, so it fails for each status that gets here; the
    // first branch merely completes the expression.
    co_return std::unexpected(checked ? AIError::http(opened->response.status, std::nullopt)
                                      : checked.error());
}

// Drives one streamed reply from request to end and reports through out. Trying again is possible
// because openStream judges the status before a single piece has been pushed, so the reader can't
// see text from two attempts.
QCoro::Task<> feedStream(OpenAICompatibleClient client, std::vector<ChatMessage> messages,
                         StreamProducer<QString> out) {
    auto first = openStream(client, messages, true);
    auto opened = co_await first;
    if (!opened && client.endpoint().temperature &&
        OpenAICompatibleClient::rejectsTemperature(opened.error())) {
        // The reader may have let go while the first request was under way; a second one would
        // then be sent for nobody.
        if (out.isCancelled()) co_return;
        auto second = openStream(client, messages, false);
        opened = co_await second;
    }
    // No cancel handler is set on out yet, so a cancellation during the opening has to be noticed
    // here. Returning drops the opened lines, which stops the transfer.
    if (out.isCancelled()) co_return;
    if (!opened) {
        out.fail(opened.error());
        co_return;
    }
    LineStream lines = std::move(*opened);
    // Letting go of the pieces lets go of the lines, which stops the transfer.
    out.setOnCancel([canceller = lines.canceller()] { canceller.cancel(); });
    while (auto line = co_await lines.next()) {
        if (out.isCancelled()) co_return;
        if (!*line) {
            out.fail(line->error());
            co_return;
        }
        auto piece = OpenAICompatibleClient::piece(**line);
        if (!piece) {
            out.fail(piece.error());
            co_return;
        }
        // An event without text, such as one that only names the role, is skipped and doesn't end
        // the stream.
        if (!*piece) continue;
        // Leaves without waiting for the server to close; the remaining lines are dropped when the
        // coroutine ends.
        if (**piece == OpenAICompatibleClient::endMarker()) break;
        out.push(std::move(**piece));
    }
    // Also reached when the body ends normally without a [DONE] event. A transfer that broke off
    // came through as a failed line above.
    out.finish();
}

} // namespace

HTTPRequest OpenAICompatibleClient::request(const QString& path, std::optional<QByteArray> body) const {
    HTTPRequest out;
    QUrl url = m_endpoint.baseURL;
    QString base = url.path(QUrl::FullyEncoded);
    // A base path of /v1/ or /v1 gives /v1/models alike, and a bare / gives /models. Only the path
    // is replaced, so a query in the base URL stays.
    while (base.endsWith(u'/'))
        base.chop(1);
    // The base path was read in encoded form. TolerantMode keeps its escapes, where DecodedMode
    // would turn %20 into %2520.
    url.setPath(base + u'/' + path, QUrl::TolerantMode);
    out.url = url;
    out.method = body ? "POST" : "GET";
    out.body = std::move(body);
    out.timeout = m_timeout;
    const auto add = [&out](const char* name, const QByteArray& value) {
        out.headers.append({QByteArray(name), value});
    };
    add("Content-Type", "application/json");
    add("Accept", "application/json");
    // A key of nothing but whitespace counts as no key, and then no key header is sent.
    const QString key = m_endpoint.apiKey ? m_endpoint.apiKey->trimmed() : QString();
    const bool anthropic = AIEndpoint::isAnthropic(m_endpoint.baseURL);
    if (!key.isEmpty()) {
        add("Authorization", "Bearer " + key.toUtf8());
        if (anthropic) add("x-api-key", key.toUtf8());
    }
    // body was moved from above, so out.body is tested. This header goes only with requests that
    // have no body, such as the model list.
    if (anthropic && !out.body) add("anthropic-version", "2023-06-01");
    return out;
}

std::expected<QByteArray, AIError> OpenAICompatibleClient::chatBody(const std::vector<ChatMessage>& messages,
                                                                    bool stream, std::optional<int> maxTokens,
                                                                    bool withTemperature) const {
    QJsonObject body;
    body.insert(u"model"_s, m_endpoint.model);
    QJsonArray list;
    for (const ChatMessage& message : messages)
        list.append(message.toJson());
    body.insert(u"messages"_s, list);
    if (withTemperature && m_endpoint.temperature) {
        // JSON has no NaN or infinity, and Qt would write null in their place. The test is skipped
        // when the temperature is left out, so the retry body can't fail on it.
        if (!std::isfinite(*m_endpoint.temperature))
            return std::unexpected(AIError::encoding(u"the temperature isn't a finite number"_s));
        body.insert(u"temperature"_s, *m_endpoint.temperature);
    }
    body.insert(u"stream"_s, stream);
    if (maxTokens) body.insert(u"max_tokens"_s, *maxTokens);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

std::expected<void, AIError> OpenAICompatibleClient::check(const HTTPResponse& response,
                                                           const QByteArray& body) {
    if (response.status >= 200 && response.status <= 299) return {};
    std::optional<QString> inner;
    std::optional<QString> top;
    if (const auto root = jsonObject(body)) {
        QJsonValue error;
        QJsonValue message;
        const Member errorMember = optionalMember(*root, u"error"_s, QJsonValue::Object, error);
        const Member topMember = optionalMember(*root, u"message"_s, QJsonValue::String, message);
        QJsonValue innerMessage;
        const Member innerMember =
            errorMember == Member::Present
                ? optionalMember(error.toObject(), u"message"_s, QJsonValue::String, innerMessage)
                : Member::Missing;
        // One member of the wrong type discards both messages. {"error": "bad key"} has a string
        // where an object is expected, so the text shown comes from the raw body instead.
        if (errorMember != Member::Wrong && topMember != Member::Wrong && innerMember != Member::Wrong) {
            if (innerMember == Member::Present) inner = innerMessage.toString();
            if (topMember == Member::Present) top = message.toString();
        }
    }
    std::optional<QString> snippet;
    {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoder does its work only on conversion to QString, so the explicit type matters:
        // with auto, hasError() would be asked before anything was decoded.
        const QString text = decoder(body.left(300));
        if (!decoder.hasError()) {
            const QString trimmed = text.trimmed();
            if (!trimmed.isEmpty()) snippet = trimmed;
        }
    }
    // The most specific text wins: error.message, then the top-level message, then the start of
    // the body. With none of them the error carries just the status.
    std::optional<QString> message = inner ? inner : top ? top : snippet;
    return std::unexpected(AIError::http(response.status, std::move(message)));
}

// The leading NUL sets the marker apart from a reply whose text is literally [DONE], which
// feedStream passes on as an ordinary piece.
QString OpenAICompatibleClient::endMarker() {
    return QString(QChar(u'\0')) + u"[DONE]"_s;
}

// Decodes one line of the event stream. An empty optional means nothing to show, a string is text
// or the end marker, and an error ends the reply. For example, data:
// {"choices":[{"delta":{"content":"Hi"}}]} gives Hi.
std::expected<std::optional<QString>, AIError> OpenAICompatibleClient::piece(const QString& eventLine) {
    const QStringView line = trimSpacesAndTabs(eventLine);
    // Blank lines, comments and other event fields carry no reply text and are passed over.
    if (!line.startsWith(u"data:")) return std::optional<QString>();
    const QStringView payload = trimSpacesAndTabs(line.mid(5));
    if (payload == u"[DONE]") return std::optional<QString>(endMarker());
    const auto root = jsonObject(payload.toUtf8());
    const AIError notJSON = AIError::invalidResponse(u"an event wasn't JSON"_s);
    if (!root) return std::unexpected(notJSON);
    QJsonValue error;
    QJsonValue choices;
    const Member errorMember = optionalMember(*root, u"error"_s, QJsonValue::Object, error);
    const Member choicesMember = optionalMember(*root, u"choices"_s, QJsonValue::Array, choices);
    if (errorMember == Member::Wrong || choicesMember == Member::Wrong) return std::unexpected(notJSON);
    QJsonValue errorMessage;
    Member errorMessageMember = Member::Missing;
    if (errorMember == Member::Present) {
        errorMessageMember = optionalMember(error.toObject(), u"message"_s, QJsonValue::String, errorMessage);
        if (errorMessageMember == Member::Wrong) return std::unexpected(notJSON);
    }
    std::optional<QString> first;
    // Kept apart from first because the first choice may have no content. Testing first alone
    // would then let the second choice's text slip into the reply.
    bool firstSeen = false;
    if (choicesMember == Member::Present) {
        for (const QJsonValue& choice : choices.toArray()) {
            if (!choice.isObject()) return std::unexpected(notJSON);
            QJsonValue delta;
            const Member deltaMember =
                optionalMember(choice.toObject(), u"delta"_s, QJsonValue::Object, delta);
            if (deltaMember == Member::Wrong) return std::unexpected(notJSON);
            QJsonValue content;
            Member contentMember = Member::Missing;
            if (deltaMember == Member::Present) {
                contentMember = optionalMember(delta.toObject(), u"content"_s, QJsonValue::String, content);
                if (contentMember == Member::Wrong) return std::unexpected(notJSON);
            }
            if (!firstSeen) {
                firstSeen = true;
                if (contentMember == Member::Present) first = content.toString();
            }
        }
    }
    // Comes after the choices have been checked, so a malformed event is reported as not JSON even
    // if it holds an error. A valid error wins over text in the same event.
    if (errorMember == Member::Present) {
        std::optional<QString> message;
        if (errorMessageMember == Member::Present) message = errorMessage.toString();
        // An event has no status of its own, so 500 stands in for one. It also keeps
        // rejectsTemperature(), which asks for 400, from matching.
        return std::unexpected(AIError::http(500, std::move(message)));
    }
    if (first && !first->isEmpty()) return std::optional<QString>(*first);
    return std::optional<QString>();
}

// Goes by the wording, as check() passes it on: a 400 whose message holds "Temperature" in any
// letter case matches. A message taken from the raw start of the body counts as well.
bool OpenAICompatibleClient::rejectsTemperature(const AIError& error) {
    return error.kind == AIError::Kind::http && error.status == 400 && error.message &&
           error.message->toLower().contains(u"temperature"_s);
}

QCoro::Task<std::expected<QStringList, AIError>> OpenAICompatibleClient::models() const {
    return listModels(*this);
}

QCoro::Task<std::expected<QString, AIError>>
OpenAICompatibleClient::complete(std::vector<ChatMessage> messages, std::optional<int> maxTokens) const {
    return completeChat(*this, std::move(messages), maxTokens);
}

QCoro::Task<std::expected<QString, AIError>> OpenAICompatibleClient::test() const {
    // The client is a parameter and not a capture: parameters are copied into the coroutine's
    // frame, while captures would die with the temporary lambda at the end of this statement. Any
    // decodable reply passes; the text isn't compared with OK.
    return [](OpenAICompatibleClient client) -> QCoro::Task<std::expected<QString, AIError>> {
        auto asking =
            client.complete({ChatMessage(ChatMessage::Role::user, u"Reply with the single word OK."_s)}, 5);
        auto reply = co_await asking;
        if (!reply) co_return std::unexpected(reply.error());
        co_return reply->trimmed();
    }(*this);
}

PieceStream OpenAICompatibleClient::stream(std::vector<ChatMessage> messages) const {
    auto [pieces, producer] = makeStream<QString>();
    // A QCoro task starts at once and runs on when its handle is dropped, so feedStream works on
    // its own and reports only through the producer.
    feedStream(*this, std::move(messages), producer);
    // A structured binding isn't moved implicitly on return, so the move has to be written out.
    return std::move(pieces);
}

} // namespace orvek
