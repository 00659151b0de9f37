// Answers a request of the application's scheme (see scheme_response.hpp).
#include "shell/scheme_response.hpp"

#include <algorithm>
#include <cstring>

namespace velno::shell {

namespace {

// A read-only stream over a string it owns, that never hands out more than `slice` bytes per read.
struct SliceStream {
  // The parent instance must come first, so that the GInputStream and GObject pointers GLib hands
  // back can be cast to SliceStream.
  GInputStream parent;
  // Owned by the stream: filled after construction by finish_scheme_request, deleted in
  // slice_finalize.
  std::string* bytes;
  gsize position;
  gsize slice;
};
struct SliceStreamClass {
  GInputStreamClass parent;
};

G_DEFINE_TYPE(SliceStream, slice_stream, G_TYPE_INPUT_STREAM)

gssize slice_read(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError**) {
  auto* self = reinterpret_cast<SliceStream*>(stream);
  // The least of what WebKit asks, the slice and what is left. With a 300,000-byte body, a slice
  // of 131,072 and requests of 8,192, each read gives 8,192; once position reaches the size it
  // gives 0, which ends the stream.
  const gsize size = std::min({count, self->slice, self->bytes->size() - self->position});
  std::memcpy(buffer, self->bytes->data() + self->position, size);
  self->position += size;
  return static_cast<gssize>(size);
}

// The bytes are in memory: a read completes at once, without a worker thread.
void slice_read_async(GInputStream* stream, void* buffer, gsize count, int, GCancellable* cancellable,
                      GAsyncReadyCallback callback, gpointer data) {
  GTask* task = g_task_new(stream, cancellable, callback, data);
  // The task carries the byte count to slice_read_finish; dropping this reference leaves the task
  // to GLib until its callback has run.
  g_task_return_int(task, slice_read(stream, buffer, count, cancellable, nullptr));
  g_object_unref(task);
}

gssize slice_read_finish(GInputStream*, GAsyncResult* result, GError** error) {
  return g_task_propagate_int(G_TASK(result), error);
}

void slice_finalize(GObject* object) {
  // The string moved in by finish_scheme_request goes with the stream.
  delete reinterpret_cast<SliceStream*>(object)->bytes;
  G_OBJECT_CLASS(slice_stream_parent_class)->finalize(object);
}

void slice_stream_class_init(SliceStreamClass* type) {
  G_INPUT_STREAM_CLASS(type)->read_fn = slice_read;
  G_INPUT_STREAM_CLASS(type)->read_async = slice_read_async;
  G_INPUT_STREAM_CLASS(type)->read_finish = slice_read_finish;
  G_OBJECT_CLASS(type)->finalize = slice_finalize;
}

void slice_stream_init(SliceStream* self) {
  self->bytes = nullptr;
  self->position = 0;
  // The default slice, which finish_scheme_request then replaces with the response's own.
  self->slice = kSliceBytes;
}

const char* reason_phrase(guint status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 405: return "Method Not Allowed";
    // Any status not listed still gets a phrase, so it is never reported as 200.
    default: return "Error";
  }
}

}  // namespace

void finish_scheme_request(WebKitURISchemeRequest* request, SchemeResponse response) {
  // The size is taken before the body is moved out of the response.
  const auto size = static_cast<gint64>(response.body.size());
  auto* stream = static_cast<SliceStream*>(g_object_new(slice_stream_get_type(), nullptr));
  stream->bytes = new std::string(std::move(response.body));
  stream->slice = response.slice_bytes;
  WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(G_INPUT_STREAM(stream), size);
  // Without a reason phrase WebKit reports every status as 200.
  webkit_uri_scheme_response_set_status(answer, response.status, reason_phrase(response.status));
  webkit_uri_scheme_response_set_content_type(answer, response.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(answer, headers);
  webkit_uri_scheme_request_finish_with_response(request, answer);
  // WebKit holds its own references to the answer and its stream; dropping these leaves the stream
  // alive until WebKit is done, when slice_finalize frees the body.
  g_object_unref(answer);
  g_object_unref(stream);
}

}  // namespace velno::shell
