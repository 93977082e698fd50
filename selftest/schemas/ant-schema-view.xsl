<?xml version="1.0" encoding="UTF-8"?>
<!-- The JUnit report file as the Ant schema (JUnit.xsd) can check it: that
     schema predates three parts of the document, which this view leaves out,
     so that everything else is still checked against it:
       - the `file` attribute of a testcase (the case's source file),
       - the `skipped` count of the testsuite,
       - the testcases of ignored cases, each with its <skipped> element.
     junit-10.xsd checks the whole document, these parts included. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="@* | node()">
    <xsl:copy>
      <xsl:apply-templates select="@* | node()"/>
    </xsl:copy>
  </xsl:template>
  <xsl:template match="testcase/@file"/>
  <xsl:template match="testsuite/@skipped"/>
  <xsl:template match="testcase[skipped]"/>
</xsl:stylesheet>
