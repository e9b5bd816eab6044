/*
 * Tests how WebForm builds a request URL and reads the reply, using a scripted transport instead
 * of a network. Fields are encoded and joined behind server and script, Send opens a session and
 * then the URL, and ReadReply gathers the pieces into the caller's buffer. ReadReply needs a Send
 * that returned true; without one it throws. The fake counts open handles, which shows when the
 * form gives them back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FakeHttpTransport.h"
#include "WebForm.h"

using openutils::EncodeComponent;
using openutils::WebForm;
using openutils::WebFormException;

namespace {

struct EncodeCase {
  std::string text;
  std::string encoded;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EncodeCase. It prints the encoded form because the raw text may hold control or non-ASCII bytes.
void PrintTo(const EncodeCase& c, std::ostream* os) {
  *os << '"' << c.encoded << '"';
}

class EncodeComponentTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeComponentTest, EncodesLikeTheService) {
  EXPECT_EQ(EncodeComponent(GetParam().text), GetParam().encoded);
}

// An escaped byte becomes a percent sign and two lowercase hex digits, so "\n" gives %0a. A space
// becomes a plus sign, and a real plus becomes %2b, which keeps the two apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeComponentTest,
    ::testing::Values(EncodeCase{"a b", "a+b"}, EncodeCase{"1.50", "1%2e50"},
                      EncodeCase{"x/y", "x%2fy"}, EncodeCase{"\n", "%0a"},
                      EncodeCase{"AZaz09", "AZaz09"},
                      // Unlike common form encoding these four are escaped too.
                      EncodeCase{".-_*", "%2e%2d%5f%2a"}, EncodeCase{"a:b\t", "a%3ab%09"},
                      EncodeCase{"caf\xe9", "caf%e9"}, EncodeCase{"\x80\xff", "%80%ff"},
                      EncodeCase{"%+&=", "%25%2b%26%3d"}, EncodeCase{"", ""}));

TEST(WebFormUrl, JoinsServerScriptAndEncodedPairsInOrder) {
  WebForm form;
  form.SetServer("http://127.0.0.1:7878/");
  form.SetScript("contact_phone.php");
  // The question mark is written even when no field follows.
  EXPECT_EQ(form.BuildUrl(), "http://127.0.0.1:7878/contact_phone.php?");
  form.AddField("con", "get");
  form.AddField("acc", "77");
  EXPECT_EQ(form.BuildUrl(), "http://127.0.0.1:7878/contact_phone.php?con=get&acc=77");
  // Names are encoded like values.
  form.AddField("my name", "a&b=c");
  // The "&" and "=" inside the value are escaped, so they cannot be taken for separators between
  // pairs.
  EXPECT_EQ(form.BuildUrl(),
            "http://127.0.0.1:7878/contact_phone.php?con=get&acc=77&my+name=a%26b%3dc");
}

TEST(WebFormFields, NamesIgnoreLetterCase) {
  WebForm form;
  form.AddField("con", "get");
  EXPECT_TRUE(form.HasField("CON"));
  EXPECT_EQ(form.ValueOf("Con"), "get");
  form.SetValue("CoN", "getgro");
  EXPECT_EQ(form.ValueOf("con"), "getgro");
  EXPECT_EQ(form.ValueOf("absent"), "");
  EXPECT_FALSE(form.HasField("absent"));

  try {
    form.AddField("CON", "x");
    FAIL() << "a duplicate name was accepted";
  } catch (const WebFormException& e) {
    // The message carries the name as the caller spelled it, not the stored "con".
    EXPECT_EQ(e.Message(), "Duplicate variable name - CON");
  }
  try {
    form.SetValue("acc", "1");
    FAIL() << "an unknown name was set";
  } catch (const WebFormException& e) {
    EXPECT_EQ(e.Message(), "Variable not found - acc");
  }
  // Both refused calls left the form as it was, and the field keeps the spelling it was first
  // added with, although SetValue used "CoN".
  EXPECT_EQ(form.BuildUrl(), "?con=getgro");
}

class WebFormSendTest : public ::testing::Test {
 protected:
  WebFormSendTest() : form(&http) {
    form.SetServer("http://host/");
    form.SetScript("contact.php");
    form.AddField("con", "checkres");
  }

  std::string ReadMessage(unsigned size) {
    // One byte more than size leaves room for the terminator that ReadReply writes after the text.
    std::string buffer(size + 1, '#');
    try {
      form.ReadReply(&buffer[0], size);
    } catch (const WebFormException& e) {
      return e.Message();
    }
    return "no exception";
  }

  // Must be declared before form: members are destroyed in reverse order, and form closes its
  // handles through this object when it goes.
  FakeHttpTransport http;
  WebForm form;
};

TEST_F(WebFormSendTest, OpensTheUrlWithTheFormsAgentAndClosesBothHandles) {
  {
    // The inner block ends this form's life before the handles are counted again; the two open
    // ones are the session and the request.
    WebForm local(&http);
    local.SetServer("http://host/");
    local.SetScript("x.php");
    ASSERT_TRUE(local.Send());
    EXPECT_EQ(http.openHandles, 2);
  }
  EXPECT_EQ(http.openHandles, 0);
  ASSERT_EQ(http.agents.size(), 1u);
  EXPECT_EQ(http.agents[0], "WebForm 1");
  EXPECT_EQ(http.urls[0], "http://host/x.php?");
}

TEST_F(WebFormSendTest, ReadsAReplyThatArrivesInPieces) {
  http.pieces = {"1|Ann,", "55,Fri", "ends;"};
  ASSERT_TRUE(form.Send());
  char buffer[101];
  ASSERT_TRUE(form.ReadReply(buffer, 100));
  EXPECT_STREQ(buffer, "1|Ann,55,Friends;");
  // The pieces hold 6, 6 and 5 characters; the terminator is not counted.
  EXPECT_EQ(form.BytesRead(), 17u);
}

TEST_F(WebFormSendTest, StopsAtTheLimitAndTerminates) {
  http.pieces = {"0123456789", "0123456789", "0123456789"};
  ASSERT_TRUE(form.Send());
  char buffer[21];
  // The filler makes a missing terminator show up in the comparison.
  std::memset(buffer, '#', sizeof(buffer));
  ASSERT_TRUE(form.ReadReply(buffer, 20));
  EXPECT_STREQ(buffer, "01234567890123456789");
  EXPECT_EQ(form.BytesRead(), 20u);
  // Never asks for more than the room left.
  EXPECT_EQ(http.readSizes, (std::vector<unsigned>{20, 10}));
}

TEST_F(WebFormSendTest, EmptyReplyIsAnEmptyText) {
  http.pieces = {};
  ASSERT_TRUE(form.Send());
  char buffer[5] = "####";
  // An empty reply counts as success; a failed read also leaves empty text but returns false, so
  // callers must look at the result.
  EXPECT_TRUE(form.ReadReply(buffer, 4));
  EXPECT_STREQ(buffer, "");
}

TEST_F(WebFormSendTest, FailedReadLeavesAnEmptyText) {
  http.readFails = true;
  ASSERT_TRUE(form.Send());
  char buffer[5] = "####";
  EXPECT_FALSE(form.ReadReply(buffer, 4));
  EXPECT_STREQ(buffer, "");
}

TEST_F(WebFormSendTest, ReadWithoutAnOpenedRequestThrows) {
  EXPECT_EQ(ReadMessage(4), "No request made to server !");
  // Here the session opens but the URL does not, and a session alone is not enough for reading.
  http.urlOpens = false;
  EXPECT_FALSE(form.Send());
  EXPECT_EQ(ReadMessage(4), "No request made to server !");
}

TEST_F(WebFormSendTest, ErrorStatusIsNoReply) {
  http.status = 500;
  http.Reply("<html>Internal error</html>");
  // Send itself returns false on status 500, so the error page cannot be read as if it were data.
  EXPECT_FALSE(form.Send());
  EXPECT_EQ(ReadMessage(4), "No request made to server !");
  EXPECT_EQ(http.openHandles, 1);  // the session stays with the form until it goes
}

TEST_F(WebFormSendTest, LayerReportingMoreThanAskedThrows) {
  http.Reply("123456");
  // Asked for 4 bytes, the fake copies 4 but reports 5, a count beyond the buffer's limit.
  http.overReport = 1;
  ASSERT_TRUE(form.Send());
  EXPECT_EQ(ReadMessage(4), "Buffer overflow !");
}

TEST_F(WebFormSendTest, NoSessionThrows) {
  http.sessionOpens = false;
  try {
    form.Send();
    FAIL() << "send without a session returned";
  } catch (const WebFormException& e) {
    EXPECT_EQ(e.Message(), "Error:- InternetOpen()");
  }
  // Without any transport installed the same happens.
  WebForm bare;
  EXPECT_THROW(bare.Send(), WebFormException);
}

TEST_F(WebFormSendTest, ReplacingAFormClosesItsHandles) {
  ASSERT_TRUE(form.Send());
  EXPECT_EQ(http.openHandles, 2);
  form = WebForm(&http);
  // Zero shows that the assignment closed session and request once each; a second close would take
  // the count below zero.
  EXPECT_EQ(http.openHandles, 0);
  EXPECT_FALSE(form.HasField("con"));
}

}  // namespace
